/*
 * Draws a keypad symbol with plain GDI shapes, centred in its line box and scaled from the font
 * height. The two arrow characters of "Wingdings 3" become triangles, and any other face or symbol
 * becomes a round bullet.
 */
#include "SymbolShapes.h"

#include <cmath>

namespace tavopanel {

namespace {

constexpr int kUpTriangle = 0x70;   // "Wingdings 3" p
constexpr int kDownTriangle = 0x71; // "Wingdings 3" q

int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

void DrawSymbolShape(HDC dc, const PixelRect &lineBox, const std::wstring &face, int symbol,
                     int pixelHeight, COLORREF colour)
{
    const double cx = lineBox.left + lineBox.Width() / 2.0;
    const double cy = lineBox.top + lineBox.Height() / 2.0;
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    if (face == L"Wingdings 3" && (symbol == kUpTriangle || symbol == kDownTriangle)) {
        // A height of 25 gives a half width of 9 and edges 7 above and below the centre.
        const double half = pixelHeight * 0.72 / 2;
        const double top = cy - pixelHeight * 0.56 / 2;
        const double bottom = cy + pixelHeight * 0.56 / 2;
        POINT shape[3];
        if (symbol == kUpTriangle) {
            shape[0] = {Round(cx), Round(top)};
            shape[1] = {Round(cx + half), Round(bottom)};
            shape[2] = {Round(cx - half), Round(bottom)};
        } else {
            shape[0] = {Round(cx - half), Round(top)};
            shape[1] = {Round(cx + half), Round(top)};
            shape[2] = {Round(cx), Round(bottom)};
        }
        Polygon(dc, shape, 3);
    } else {
        // A height of 25 gives a radius of 5.
        const double radius = pixelHeight * 0.2;
        Ellipse(dc, Round(cx - radius), Round(cy - radius), Round(cx + radius), Round(cy + radius));
    }
    // The old pen and brush are selected back before the new ones are deleted, since the caller
    // keeps using the device context.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

} // namespace tavopanel
