// Fonts of the Windows panel. GDI quietly puts another face in place of one
// that is not installed, so the face actually selected is checked: Arial
// falls back to Liberation Sans (Arial's metrics), and the symbol fonts'
// characters are drawn as shapes (SymbolShapes) when those fonts are missing.
#pragma once

#include <windows.h>

#include <string>

namespace tavopanel {

struct GdiFont {
    HFONT font = nullptr;
    std::wstring faceAsked;
    std::wstring faceSelected; // as GDI reports it once selected into a DC
    bool IsFaceAsked() const;
};

// A font by character height (negative: pixels), weight and face, with the
// default character set. Arial is replaced when GDI gives another face.
GdiFont MakeGdiFont(int height, int weight, const std::wstring &face);

// The LCD's text font: Arial bold, 12 pixels high, 6 wide on average.
GdiFont MakeLcdFont();

// The face GDI selects for `font`.
std::wstring SelectedFace(HFONT font);

// True for the symbol faces whose characters the panel draws as shapes.
bool IsSymbolFace(const std::wstring &face);

} // namespace tavopanel
