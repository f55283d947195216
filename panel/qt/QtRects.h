// Pixel and dialog-unit rectangles as the toolkit's rectangles.
#pragma once

#include <QRect>

#include "DialogUnits.h"

namespace tavopanel {

inline QRect ToQRect(const PixelRect &r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

inline QRect Place(const DialogRect &units)
{
    return ToQRect(DialogRectToPixels(units));
}

} // namespace tavopanel
