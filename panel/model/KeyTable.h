// The 21 keys of the on-screen keypad: place, look, key code and when a
// click is sent to the device.
#pragma once

#include <array>
#include <cstdint>

#include "DialogUnits.h"

namespace tavopanel {

enum class KeyFace { Grey, Black };

struct KeyDefinition {
    int id = 0;                  // control id, 1001 to 1021
    const char *layoutText = ""; // the button's own text
    DialogRect place;            // in dialog units
    KeyFace face = KeyFace::Black;
    const char *fontFace = "Arial";
    std::uint8_t symbol = 0;     // drawn instead of the text when not 0
    int code = 0;                // key code sent to the device
    const char *pages = nullptr; // soft keys: the pages that send them
};

inline constexpr int kEnterKeyId = 1021;
inline constexpr int kFontHeight = -25; // negative: character height in pixels
inline constexpr int kFontWeight = 700;

extern const std::array<KeyDefinition, 21> kKeypad;

// Soft keys are sent only on the pages of their row; every other key always.
bool KeySendAllowed(const KeyDefinition &key, char softKeyPage);

// The definition of control `id`, or null.
const KeyDefinition *FindKey(int id);

} // namespace tavopanel
