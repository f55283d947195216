/*
 * Paints an owner-drawn button from its stored colours, font and optional symbol. The setters
 * store the new look and, once a window is attached, invalidate it; Draw then turns the item state
 * into flags, has ComposeButton lay out fills, text boxes and focus rectangle, and paints them in
 * that order. The font's measured height feeds that layout, so the font is selected first. The
 * object owns its font and replaces it in SetFont, but only refers to the window.
 */
#include "KeyButton.h"

#include "SymbolShapes.h"

namespace tavopanel {

namespace {

// LF_FACESIZE is 32 with the terminating null, which leaves 31 characters for the name.
constexpr std::size_t kMaxFaceName = 31;

RECT ToRect(const PixelRect &r)
{
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

// System colours are read once, here. SetColours later replaces only text and face; the disabled
// face and the edge colours keep these values.
KeyButton::KeyButton()
    : textColour_(GetSysColor(COLOR_BTNTEXT)), faceColour_(GetSysColor(COLOR_BTNFACE)),
      disabledFaceColour_(GetSysColor(COLOR_BTNFACE)), light_(GetSysColor(COLOR_3DLIGHT)),
      shadow_(GetSysColor(COLOR_BTNSHADOW)), darkShadow_(GetSysColor(COLOR_3DDKSHADOW))
{
}

KeyButton::~KeyButton()
{
    if (font_.font)
        DeleteObject(font_.font);
}

void KeyButton::SetColours(COLORREF text, COLORREF face)
{
    textColour_ = text;
    faceColour_ = face;
    if (button_)
        InvalidateRect(button_, nullptr, FALSE);
}

void KeyButton::SetFont(int height, int weight, const std::wstring &faceName)
{
    // Symbol 0 means "show the window text", so this overload also clears a symbol set earlier.
    SetFont(height, weight, faceName, 0);
}

void KeyButton::SetFont(int height, int weight, const std::wstring &faceName, int symbol)
{
    fontDescription_ = {faceName.substr(0, kMaxFaceName), height, weight, DEFAULT_CHARSET};
    if (font_.font)
        DeleteObject(font_.font);
    font_ = MakeGdiFont(height, weight, fontDescription_.faceName);
    symbol_ = symbol;
    if (button_) {
        // Draw uses font_ directly; the message keeps the control's own font handle in step with
        // it. FALSE asks for no redraw, as the next line requests one.
        SendMessageW(button_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.font), FALSE);
        InvalidateRect(button_, nullptr, FALSE);
    }
}

COLORREF KeyButton::ColourOf(ButtonColour role, bool disabled) const
{
    switch (role) {
    case ButtonColour::Face:
        return disabled ? disabledFaceColour_ : faceColour_;
    case ButtonColour::Text:
        return textColour_;
    case ButtonColour::Black:
        return RGB(0, 0, 0);
    case ButtonColour::White:
        return RGB(255, 255, 255);
    case ButtonColour::Grey:
        return RGB(128, 128, 128);
    case ButtonColour::Light:
        return light_;
    case ButtonColour::Shadow:
        return shadow_;
    case ButtonColour::DarkShadow:
        return darkShadow_;
    }
    return textColour_;
}

// One line of text, or the symbol character, centred in the line box.
void KeyButton::DrawLine(HDC dc, const PixelRect &lineBox, COLORREF colour) const
{
    RECT box = ToRect(lineBox);
    const UINT flags = DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
    SetTextColor(dc, colour);
    if (symbol_ != 0 && IsSymbolFace(fontDescription_.faceName)) {
        if (!font_.IsFaceAsked()) {
            // The stored height is negative for pixels, so it is negated into a size: -12 becomes
            // 12.
            DrawSymbolShape(dc, lineBox, fontDescription_.faceName, symbol_,
                            -fontDescription_.height, colour);
            return;
        }
        // A symbol font maps the byte to its own picture.
        const char symbol = static_cast<char>(symbol_);
        DrawTextA(dc, &symbol, 1, &box, flags);
        return;
    }
    if (symbol_ != 0) {
        // The soft keys' symbol is a Latin-1 character of the text face.
        const wchar_t symbol = static_cast<wchar_t>(symbol_);
        // Latin-1 codes equal the first 256 Unicode code points, so the cast needs no conversion
        // table.
        DrawTextW(dc, &symbol, 1, &box, flags);
        return;
    }
    wchar_t text[64] = {};
    const int length = GetWindowTextW(button_, text, 64);
    DrawTextW(dc, text, length, &box, flags);
}

void KeyButton::Draw(const DRAWITEMSTRUCT &item) const
{
    HDC dc = item.hDC;
    ButtonState state;
    state.pressed = (item.itemState & ODS_SELECTED) != 0;
    state.focused = (item.itemState & ODS_FOCUS) != 0;
    state.isDefault = (item.itemState & ODS_DEFAULT) != 0;
    state.disabled = (item.itemState & ODS_DISABLED) != 0;

    HGDIOBJ oldFont = SelectObject(dc, font_.font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const RECT &r = item.rcItem;
    const ButtonLook look = ComposeButton({r.left, r.top, r.right, r.bottom}, state,
                                          static_cast<int>(metrics.tmHeight));
    for (const ButtonFill &fill : look.fills) {
        HBRUSH brush = CreateSolidBrush(ColourOf(fill.colour, state.disabled));
        const RECT rect = ToRect(fill.rect);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    // With an opaque background each text would paint a box of the DC's background colour over the
    // fills.
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    for (const ButtonText &text : look.texts) {
        DrawLine(dc, text.lineBox, ColourOf(text.colour, state.disabled));
    }
    SetBkMode(dc, oldMode);
    if (look.focusRect) {
        const RECT focus = ToRect(look.focus);
        // DrawFocusRect works by XOR: a second call on the same rectangle would remove it, so it
        // is drawn once, over fresh fills.
        DrawFocusRect(dc, &focus);
    }
    SelectObject(dc, oldFont);
}

} // namespace tavopanel
