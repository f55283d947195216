// The keypad's symbol-font characters as shapes, for a machine without the
// symbol fonts: the same shapes as the Qt panel draws (upward and downward
// triangles for the arrow keys, a bullet for the key below them).
#pragma once

#include <windows.h>

#include <string>

#include "LcdScene.h"

namespace tavopanel {

// Draws `symbol` of `face` centred in the line box, sized for a font of
// `pixelHeight` pixels, filled with `colour`.
void DrawSymbolShape(HDC dc, const PixelRect &lineBox, const std::wstring &face, int symbol,
                     int pixelHeight, COLORREF colour);

} // namespace tavopanel
