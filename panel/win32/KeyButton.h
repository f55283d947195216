// A keypad button drawn by the program (BS_OWNERDRAW): its own text and face
// colours, its own font and, instead of its text, an optional single symbol
// character. The dialog calls Draw from WM_DRAWITEM.
#pragma once

#include <windows.h>

#include <string>

#include "ButtonFrame.h"
#include "GdiFonts.h"

namespace tavopanel {

struct KeyFontDescription {
    std::wstring faceName; // at most 31 characters
    int height = 0;        // negative: character height in pixels
    int weight = 0;
    int charSet = 0; // the default character set once set
};

class KeyButton {
public:
    KeyButton();
    ~KeyButton();
    KeyButton(const KeyButton &) = delete;
    KeyButton &operator=(const KeyButton &) = delete;

    void Attach(HWND button) { button_ = button; }
    HWND Handle() const { return button_; }

    void SetColours(COLORREF text, COLORREF face);
    void SetFont(int height, int weight, const std::wstring &faceName);
    void SetFont(int height, int weight, const std::wstring &faceName, int symbol);

    void Draw(const DRAWITEMSTRUCT &item) const;

    COLORREF TextColour() const { return textColour_; }
    COLORREF FaceColour() const { return faceColour_; }
    const KeyFontDescription &FontDescription() const { return fontDescription_; }
    const GdiFont &Font() const { return font_; }
    int Symbol() const { return symbol_; }

private:
    COLORREF ColourOf(ButtonColour role, bool disabled) const;
    void DrawLine(HDC dc, const PixelRect &lineBox, COLORREF colour) const;

    HWND button_ = nullptr;
    COLORREF textColour_;
    COLORREF faceColour_;
    COLORREF disabledFaceColour_;
    COLORREF light_;
    COLORREF shadow_;
    COLORREF darkShadow_;
    KeyFontDescription fontDescription_;
    GdiFont font_;
    int symbol_ = 0;
};

} // namespace tavopanel
