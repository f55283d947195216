/*
 * Rebuilds the full list of drawing steps from the model on each call and keeps nothing between
 * calls. BuildLcdScene lays down the background, then the helpers append the rows and fields, and
 * the digits come last. This order matters because later steps cover earlier ones. Frames come
 * from the line functions, labels from SoftKeyLabel and digit positions from PlaceGlyphs. A label
 * or axis text that does not apply is an empty string, which Text drops.
 */
#include "LcdPicture.h"

#include "FrameLines.h"
#include "GlyphLayout.h"
#include "SoftKeyLabels.h"

#include <utility>

namespace tavopanel {

namespace {

constexpr int R = kLcdClientWidth;
constexpr int B = kLcdClientHeight;

void Fill(LcdScene &scene, const PixelRect &rect, LcdColour colour)
{
    LcdStep step;
    step.kind = LcdStep::Kind::Fill;
    step.rect = rect;
    step.colour = colour;
    scene.push_back(step);
}

void Text(LcdScene &scene, const PixelRect &rect, std::string text, LcdColour colour,
          TextAlign align)
{
    if (text.empty())
        return;
    LcdStep step;
    step.kind = LcdStep::Kind::Text;
    step.rect = rect;
    step.text = std::move(text);
    step.colour = colour;
    step.align = align;
    scene.push_back(step);
}

// Only the top left corner is known here, so the rectangle has no width or height and must not be
// used as the bitmap's extent.
void Bitmap(LcdScene &scene, int bitmap, int x, int y)
{
    LcdStep step;
    step.kind = LcdStep::Kind::Bitmap;
    step.rect = {x, y, x, y};
    step.bitmap = bitmap;
    scene.push_back(step);
}

void SoftKeyRow(LcdScene &scene, const LcdModel &model)
{
    for (int k = 0; k < 4; ++k) {
        // The boxes are 80 pixels wide and touch: k = 0 spans x 2 to 82 and k = 3 spans 242 to
        // 322, which is the client width.
        const PixelRect box{2 + 80 * k, B - 42, 82 + 80 * k, B - 2};
        AppendRaisedFrame(scene, box);
        std::string label = SoftKeyLabel(model, k);
        if (label.find("\r\n") == std::string::npos) {
            Text(scene, box, std::move(label), LcdColour::Black, TextAlign::CentreSingleLine);
        } else {
            // Two lines of the 12-pixel font, the space left over split evenly.
            const int d = ((box.bottom - box.top) - 2 * kLcdFontHeight) / 2 / 2;
            // Here the box is 40 high, so d = (40 - 24) / 2 / 2 = 4 and the text starts 4 pixels
            // below the box top.
            Text(scene, {box.left, box.top + d, box.right, box.bottom - d}, std::move(label),
                 LcdColour::Black, TextAlign::CentreTopLines);
        }
    }
}

void Indicator(LcdScene &scene, int left, int right, const char *text, char flag, LcdColour on)
{
    Text(scene, {left, B - 61, right, B - 43}, text, IndicatorOn(flag) ? on : LcdColour::OffGrey,
         TextAlign::CentreSingleLine);
}

void IndicatorRow(LcdScene &scene, const LcdModel &m)
{
    const int top = B - 61;
    const int bottom = B - 43;
    for (const auto &[l, r] : {std::pair{2, 82}, {82, 242}, {242, 282}, {282, 322}}) {
        AppendEtchedFrame(scene, {l, top, r, bottom});
    }
    // Integer division gives 26, so the cells are 2 to 28, 28 to 54 and 54 to 82. The last one
    // ends at the segment's edge and takes the 2 left-over pixels.
    const int sortCell = (82 - 2) / 3;
    Indicator(scene, 2, 2 + sortCell, "<", m.SortLess(), LcdColour::Red);
    Indicator(scene, 2 + sortCell, 2 + 2 * sortCell, "=", m.SortEqual(), LcdColour::Green);
    Indicator(scene, 2 + 2 * sortCell, 82, ">", m.SortGreater(), LcdColour::Red);
    const int seriesCell = (242 - 82) / 4;
    const char *const series[4] = {"MIN", "ACTL", "MAX", "DIFF"};
    // Must stay in the same order as the captions in series, since one index reads both.
    const char flags[4] = {m.SeriesMin(), m.SeriesActual(), m.SeriesMax(), m.SeriesDiff()};
    for (int i = 0; i < 4; ++i) {
        Indicator(scene, 82 + seriesCell * i, 82 + seriesCell * (i + 1), series[i], flags[i],
                  LcdColour::Red);
    }
    Indicator(scene, 242, 282, "SET", m.SetIndicator(), LcdColour::Red);
    Indicator(scene, 282, 322, "REF", m.RefIndicator(), LcdColour::Red);
}

void WhiteField(LcdScene &scene, const PixelRect &rect)
{
    Fill(scene, rect, LcdColour::White);
    // Has to follow the fill, which would otherwise hide the frame lines.
    AppendSunkenFrame(scene, rect, LcdColour::LightGrey);
}

std::string AxisText(char axisCombination)
{
    switch (axisCombination) {
    case '0':
        return "X1";
    case '1':
        return "X2";
    case '2':
    case '3':
    case '4':
        return "X1:X2";
    default:
        return {};
    }
}

// Returns 0 for a page without a bitmap, and StatusBoxes then leaves the last box empty.
int PageBitmap(char page)
{
    switch (page) {
    case '1':
        return 148;
    case '2':
        return 149;
    case '3':
        return 150;
    default:
        return 0;
    }
}

void StatusBoxes(LcdScene &scene, const LcdModel &m)
{
    PixelRect box[8];
    for (int i = 0; i < 8; ++i) {
        box[i] = {kStatusBoxLefts[i], 2, kStatusBoxLefts[i] + 39, 23};
        AppendSunkenFrame(scene, box[i], LcdColour::White);
    }
    // Just '0' greys the caption; other values, NUL included, give black, in line with
    // IndicatorOn.
    const auto shade = [](char flag) {
        return flag == '0' ? LcdColour::OffGrey : LcdColour::Black;
    };
    const auto centred = TextAlign::CentreSingleLine;
    // The offset of one pixel from the box's left edge and row 3 keep the bitmap off the frame
    // lines at the left and in row 2.
    Bitmap(scene, m.DistanceToGoFlag() == '0' ? 146 : 151, box[0].left + 1, 3);
    Text(scene, box[1], AxisText(m.AxisCombination()), LcdColour::Black, centred);
    Text(scene, box[2], "SCL", shade(m.ScalingFlag()), centred);
    Text(scene, box[3], "KORR", shade(m.CompensationFlag()), centred);
    Text(scene, box[4], "00:00", LcdColour::OffGrey, centred);
    Text(scene, box[5], m.UnitFlag() == '0' ? "mm" : "Inch", LcdColour::Black, centred);
    Bitmap(scene, 147, box[6].left + 1, 3);
    // Shares its box with the bitmap at the left, so the number is right-aligned; the trailing
    // space holds it away from the right frame line.
    Text(scene, box[6], m.DatumFlag() == '0' ? "01 " : "02 ", LcdColour::Black,
         TextAlign::RightSingleLine);
    if (const int page = PageBitmap(m.SoftKeyPage()))
        Bitmap(scene, page, box[7].left + 1, 3);
}

} // namespace

LcdScene BuildLcdScene(const LcdModel &model)
{
    LcdScene scene;
    // Covers the whole client area, so it must be the first step.
    Fill(scene, {0, 0, R, B}, LcdColour::Background);
    SoftKeyRow(scene, model);
    IndicatorRow(scene, model);
    WhiteField(scene, {2, 88, R, 106});
    WhiteField(scene, {2, 25, R, 85});
    StatusBoxes(scene, model);
    // Drawn after the white field of rows 25 to 84, which would otherwise cover the digits. The
    // last cell ends at x 319, inside the field's right frame.
    for (const PlacedGlyph &glyph : PlaceGlyphs(model.DisplayText(), R - 3, 32)) {
        Bitmap(scene, glyph.bitmap, glyph.x, glyph.y);
    }
    return scene;
}

} // namespace tavopanel
