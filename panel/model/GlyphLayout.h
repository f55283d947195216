// Placement of the numeric display's glyph bitmaps, packed from the right.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace tavopanel {

struct Glyph {
    int bitmap = 0;    // resource number of the bitmap
    int cellWidth = 0; // how far the glyph moves the next one to the left
};

struct PlacedGlyph {
    int bitmap = 0;
    int x = 0;
    int y = 0;
    bool operator==(const PlacedGlyph &) const = default;
};

// The byte the device sends for the degree sign.
inline constexpr char kDegreeSign = static_cast<char>(0x81);

// The glyph of a display character; characters without one are not drawn.
std::optional<Glyph> GlyphFor(char c);

// Walks the text from its last character to its first; the last glyph ends
// at `right`, each glyph's top is at `top`.
std::vector<PlacedGlyph> PlaceGlyphs(std::string_view text, int right, int top);

} // namespace tavopanel
