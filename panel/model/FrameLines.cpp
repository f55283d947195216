/*
 * Turns frame outlines into one-pixel-thick fill steps at the end of the scene. Each frame
 * function splits its box into straight runs, and every run ends in AppendLine, which alone
 * creates steps. Steps are painted in list order, so where two runs share a pixel the later call
 * decides its colour.
 */
#include "FrameLines.h"

namespace tavopanel {

void AppendLine(LcdScene &scene, LcdColour colour, int x0, int y0, int x1, int y1)
{
    LcdStep step;
    step.kind = LcdStep::Kind::Fill;
    step.colour = colour;
    if (y0 == y1) {
        if (x0 == x1)
            return;
        // Walking right covers x0 .. x1 - 1, walking left x1 + 1 .. x0.
        step.rect = x1 > x0 ? PixelRect{x0, y0, x1, y0 + 1} : PixelRect{x1 + 1, y0, x0 + 1, y0 + 1};
    } else {
        // Only y1 is read here, so x1 must equal x0. Going up from (80, 167) to (80, 127) fills
        // rows 128 to 167.
        step.rect = y1 > y0 ? PixelRect{x0, y0, x0 + 1, y1} : PixelRect{x0, y1 + 1, x0 + 1, y0 + 1};
    }
    scene.push_back(step);
}

void AppendPolyline(LcdScene &scene, LcdColour colour, int px, int py, int qx, int qy, int rx,
                    int ry)
{
    AppendLine(scene, colour, px, py, qx, qy);
    AppendLine(scene, colour, qx, qy, rx, ry);
}

void AppendRaisedFrame(LcdScene &scene, const PixelRect &b)
{
    AppendLine(scene, LcdColour::White, b.left, b.top, b.right - 2, b.top);
    AppendLine(scene, LcdColour::White, b.left, b.top, b.left, b.bottom);
    // Row b.bottom lies just below the half-open box, so the caller must leave that row free.
    AppendPolyline(scene, LcdColour::DarkGrey, b.left + 1, b.bottom, b.right - 2, b.bottom,
                   b.right - 2, b.top);
}

void AppendEtchedFrame(LcdScene &scene, const PixelRect &b)
{
    AppendLine(scene, LcdColour::DarkGrey, b.left, b.top, b.right - 2, b.top);
    AppendLine(scene, LcdColour::DarkGrey, b.left, b.top, b.left, b.bottom);
    AppendLine(scene, LcdColour::White, b.left + 1, b.top + 1, b.right - 2, b.top + 1);
    AppendLine(scene, LcdColour::White, b.left + 1, b.top + 1, b.left + 1, b.bottom);
    AppendPolyline(scene, LcdColour::DarkGrey, b.left + 1, b.bottom - 2, b.right - 2, b.bottom - 2,
                   b.right - 2, b.top);
    // Comes last so that white replaces the dark grey pixel at (left, bottom - 1).
    AppendPolyline(scene, LcdColour::White, b.left - 1, b.bottom - 1, b.right - 1, b.bottom - 1,
                   b.right - 1, b.top);
}

void AppendSunkenFrame(LcdScene &scene, const PixelRect &b, LcdColour inner)
{
    AppendLine(scene, LcdColour::DarkGrey, b.left, b.top, b.right - 2, b.top);
    AppendLine(scene, LcdColour::DarkGrey, b.left, b.top, b.left, b.bottom);
    AppendPolyline(scene, inner, b.left + 1, b.bottom - 2, b.right - 2, b.bottom - 2, b.right - 2,
                   b.top);
}

} // namespace tavopanel
