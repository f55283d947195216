/*
 * Maps display characters to bitmap numbers and cell widths, and lays them out by moving a cursor
 * leftwards from the right edge.
 */
#include "GlyphLayout.h"

namespace tavopanel {

namespace {

constexpr int kWideCell = 28;
constexpr int kNarrowCell = 14;
constexpr int kDigitBitmaps[10] = {142, 129, 134, 135, 136, 137, 138, 139, 140, 141};

} // namespace

std::optional<Glyph> GlyphFor(char c)
{
    if (c >= '0' && c <= '9')
        return Glyph{kDigitBitmaps[c - '0'], kWideCell};
    switch (c) {
    case ' ':
        return Glyph{143, kWideCell};
    case '-':
        return Glyph{145, kWideCell};
    case '.':
        return Glyph{144, kNarrowCell};
    case 'C':
        return Glyph{155, kWideCell};
    case kDegreeSign:
        return Glyph{154, kNarrowCell};
    default:
        return std::nullopt;
    }
}

std::vector<PlacedGlyph> PlaceGlyphs(std::string_view text, int right, int top)
{
    std::vector<PlacedGlyph> placed;
    int x = right;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const std::optional<Glyph> glyph = GlyphFor(*it);
        // A character without a glyph takes no room, so its neighbours close up.
        if (!glyph)
            continue;
        // With right = 319, "1.5" puts '5' at x 291, '.' at 277 and '1' at 249.
        x -= glyph->cellWidth;
        placed.push_back({glyph->bitmap, x, top});
    }
    return placed;
}

} // namespace tavopanel
