// The look of an owner-drawn keypad button in its four states: the frame
// lines and where its one line of text goes.
#pragma once

#include <vector>

#include "LcdScene.h"

namespace tavopanel {

struct ButtonState {
    bool pressed = false;
    bool focused = false;
    bool isDefault = false;
    bool disabled = false;
};

enum class ButtonColour {
    Face, // the face colour, or the disabled face colour
    Text, // the button's text colour
    Black,
    White,
    Grey,       // (128, 128, 128), the engraved text of a disabled button
    Light,      // the toolkit's 3D-light colour
    Shadow,     // the toolkit's button-shadow colour
    DarkShadow, // the toolkit's 3D-dark-shadow colour
};

struct ButtonFill {
    PixelRect rect;
    ButtonColour colour = ButtonColour::Face;
    bool operator==(const ButtonFill &) const = default;
};

struct ButtonText {
    PixelRect lineBox; // the text is centred horizontally in it
    ButtonColour colour = ButtonColour::Text;
    bool operator==(const ButtonText &) const = default;
};

struct ButtonLook {
    std::vector<ButtonFill> fills; // the face first, then the frame lines
    std::vector<ButtonText> texts; // drawn in this order
    bool focusRect = false;
    PixelRect focus; // the dotted focus rectangle
};

// `item` is the button's rectangle in its own coordinates, `textHeight` the
// height of one line of its font.
ButtonLook ComposeButton(const PixelRect &item, const ButtonState &state, int textHeight);

} // namespace tavopanel
