// Composes the whole LCD picture from the model, in the order it is drawn.
#pragma once

#include "LcdModel.h"
#include "LcdScene.h"

namespace tavopanel {

// Client area of the LCD view (its window is 2 pixels larger on every side
// for the sunken edge).
inline constexpr int kLcdClientWidth = 322;
inline constexpr int kLcdClientHeight = 169;
// Character height of the LCD's text font.
inline constexpr int kLcdFontHeight = 12;
// The status boxes' left edges; each box is 39 pixels wide.
inline constexpr int kStatusBoxLefts[8] = {2, 42, 82, 123, 163, 203, 244, 284};

LcdScene BuildLcdScene(const LcdModel &model);

} // namespace tavopanel
