// Dialog units to pixels for the dialog font "MS Shell Dlg" 8 pt at 96 DPI,
// whose base units are 6 x 13 pixels per 4 x 8 dialog units.
#pragma once

#include "LcdScene.h"

namespace tavopanel {

struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Scales like the dialog manager: rounded to the nearest pixel, halves up.
constexpr int ScaleRounded(int value, int numerator, int denominator)
{
    const long long product = 2LL * value * numerator;
    const long long rounded = product >= 0 ? (product + denominator) / (2LL * denominator)
                                           : -((-product + denominator) / (2LL * denominator));
    return static_cast<int>(rounded);
}

constexpr int DialogUnitsToPixelsX(int units)
{
    return ScaleRounded(units, 6, 4);
}
constexpr int DialogUnitsToPixelsY(int units)
{
    return ScaleRounded(units, 13, 8);
}

// Position and size are scaled each on their own, as the dialog manager does.
constexpr PixelRect DialogRectToPixels(const DialogRect &r)
{
    const int left = DialogUnitsToPixelsX(r.x);
    const int top = DialogUnitsToPixelsY(r.y);
    return {left, top, left + DialogUnitsToPixelsX(r.width), top + DialogUnitsToPixelsY(r.height)};
}

} // namespace tavopanel
