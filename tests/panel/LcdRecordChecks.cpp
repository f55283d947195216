#include "LcdRecordChecks.h"

#include <array>
#include <cstring>

#include "GlyphLayout.h"
#include "LcdModel.h"
#include "LcdPicture.h"
#include "LcdRecord.h"

namespace tavopanel_test {

using namespace tavopanel;

namespace {

bool InsideView(const PixelRect &r)
{
    // The etched frame's white line starts one pixel left of its segment.
    return r.left >= 0 && r.top >= 0 && r.right <= kLcdClientWidth + 1 &&
           r.bottom <= kLcdClientHeight + 1 && r.left <= r.right && r.top <= r.bottom;
}

} // namespace

std::string CheckLcdRecordInvariants(const std::uint8_t *data, std::size_t size)
{
    // The panel clears its buffer and the library fills at most 100 bytes.
    // An empty input may come without any bytes behind it (null).
    std::array<char, kLcdBufferSize> buffer{};
    if (size > 0)
        std::memcpy(buffer.data(), data, size < buffer.size() ? size : buffer.size());

    const std::string text = RecordDisplayText(buffer.data());
    if (text.size() > LcdRecord::DisplayTextLength)
        return "display text longer than 12";
    if (text.find('\0') != std::string::npos)
        return "display text holds a NUL";
    if (IsDisplayRecord(buffer.data()) != (std::memcmp(buffer.data(), "posi", 4) == 0)) {
        return "tag check disagrees with the bytes";
    }

    LcdModel model;
    const bool first = model.UpdateIndicators(buffer.data());
    if (model.UpdateIndicators(buffer.data()))
        return "an equal record repainted again";
    const bool emptyFrom22 = buffer[LcdRecord::RepaintFrom] == '\0' ||
                             std::memchr(buffer.data(), '\0', LcdRecord::RepaintFrom) != nullptr;
    if (first == emptyFrom22)
        return "first record's repaint does not follow bytes 22 on";
    model.SetDisplayText(text);

    int lastX = kLcdClientWidth;
    for (const PlacedGlyph &glyph : PlaceGlyphs(model.DisplayText(), kLcdClientWidth - 3, 32)) {
        if (glyph.x >= lastX)
            return "glyphs not packed from the right";
        lastX = glyph.x;
    }
    for (const LcdStep &step : BuildLcdScene(model)) {
        if (step.kind == LcdStep::Kind::Bitmap)
            continue; // glyphs may leave on the left
        if (!InsideView(step.rect))
            return "a step lies outside the view";
    }
    return {};
}

} // namespace tavopanel_test
