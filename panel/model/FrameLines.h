// One-pixel lines of the LCD's frames. A line from p to q covers p and stops
// before q, the way the device's drawing code was written; each line comes
// out as the rectangle of pixels it covers.
#pragma once

#include "LcdScene.h"

namespace tavopanel {

// Appends the pixels of the horizontal or vertical line from (x0, y0) to
// (x1, y1), without the end point.
void AppendLine(LcdScene &scene, LcdColour colour, int x0, int y0, int x1, int y1);

// Two joined lines p to q to r: q belongs to the second one.
void AppendPolyline(LcdScene &scene, LcdColour colour, int px, int py, int qx, int qy, int rx,
                    int ry);

// White top and left, dark grey bottom and right: the soft-key boxes.
void AppendRaisedFrame(LcdScene &scene, const PixelRect &box);

// A double groove: the indicator segments.
void AppendEtchedFrame(LcdScene &scene, const PixelRect &box);

// Dark grey top and left, then `inner` along the bottom and right.
void AppendSunkenFrame(LcdScene &scene, const PixelRect &box, LcdColour inner);

} // namespace tavopanel
