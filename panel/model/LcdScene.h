// The LCD picture as a list of drawing steps in client pixels, built from
// the model without any toolkit so that it can be checked step by step.
#pragma once

#include <string>
#include <vector>

namespace tavopanel {

// A rectangle that includes left and top and excludes right and bottom.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PixelRect &) const = default;
};

enum class LcdColour {
    Background, // the toolkit's button face
    White,      // (255, 255, 255)
    DarkGrey,   // (108, 108, 108)
    LightGrey,  // (192, 192, 192)
    Black,      // (0, 0, 0)
    OffGrey,    // (152, 152, 152), an indicator that is off
    Red,        // (255, 0, 0)
    Green,      // (0, 255, 0)
};

enum class TextAlign {
    CentreSingleLine, // centred both ways on one line
    RightSingleLine,  // right-aligned, vertically centred, one line
    CentreTopLines,   // centred horizontally, from the top, lines split at CR LF
};

struct LcdStep {
    enum class Kind { Fill, Text, Bitmap };
    Kind kind = Kind::Fill;
    PixelRect rect; // Fill: the pixels; Text: the box; Bitmap: top left only
    LcdColour colour = LcdColour::Background;
    std::string text; // Text: single-byte characters, CR LF breaks lines
    TextAlign align = TextAlign::CentreSingleLine;
    int bitmap = 0; // Bitmap: resource number
};

using LcdScene = std::vector<LcdStep>;

} // namespace tavopanel
