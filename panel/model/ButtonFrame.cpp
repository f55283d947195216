/*
 * Composes a button's look as lists of coloured rectangles and texts, without painting. The order
 * counts, as later fills cover earlier ones: the face first, then the edges from the outside in. A
 * working rectangle shrinks with the rings, while the text and the focus rectangle are placed from
 * the whole item.
 */
#include "ButtonFrame.h"

namespace tavopanel {

namespace {

PixelRect Shrunk(const PixelRect &r, int by)
{
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

PixelRect Moved(const PixelRect &r, int dx)
{
    return {r.left + dx, r.top, r.right + dx, r.bottom};
}

void Top(ButtonLook &look, const PixelRect &r, ButtonColour c)
{
    look.fills.push_back({{r.left, r.top, r.right, r.top + 1}, c});
}
void Left(ButtonLook &look, const PixelRect &r, ButtonColour c)
{
    look.fills.push_back({{r.left, r.top, r.left + 1, r.bottom}, c});
}
void Bottom(ButtonLook &look, const PixelRect &r, ButtonColour c)
{
    // Right and bottom lie just outside a rectangle, so its last row is bottom - 1.
    look.fills.push_back({{r.left, r.bottom - 1, r.right, r.bottom}, c});
}
void Right(ButtonLook &look, const PixelRect &r, ButtonColour c)
{
    look.fills.push_back({{r.right - 1, r.top, r.right, r.bottom}, c});
}
void AllSides(ButtonLook &look, const PixelRect &r, ButtonColour c)
{
    Top(look, r, c);
    Left(look, r, c);
    Bottom(look, r, c);
    Right(look, r, c);
}

// The line box of the text: 7 pixels in from the left of the text
// rectangle, 3 in from its right, and at the same height in every look.
PixelRect LineBox(const PixelRect &textRect, const PixelRect &item, int textHeight)
{
    // An item 24 high with text 13 high gives 11 / 2 = 5, plus 1: the text starts 6 below the
    // item's top.
    const int top = item.top + (item.Height() - textHeight) / 2 + 1;
    return {textRect.left + 7, top, textRect.right - 3, top + textHeight};
}

} // namespace

ButtonLook ComposeButton(const PixelRect &item, const ButtonState &state, int textHeight)
{
    ButtonLook look;
    look.fills.push_back({item, ButtonColour::Face});
    PixelRect r = item;
    if (state.pressed) {
        AllSides(look, r, ButtonColour::DarkShadow);
        r = Shrunk(r, 1);
        AllSides(look, r, ButtonColour::Shadow);
    } else {
        if (state.focused || state.isDefault) {
            AllSides(look, r, ButtonColour::Black);
            r = Shrunk(r, 1);
        }
        Bottom(look, r, ButtonColour::DarkShadow);
        Right(look, r, ButtonColour::DarkShadow);
        r = Shrunk(r, 1);
        Top(look, r, ButtonColour::Light);
        Left(look, r, ButtonColour::Light);
        // Added after the light edges, so the shadow wins the corners they share.
        Bottom(look, r, ButtonColour::Shadow);
        Right(look, r, ButtonColour::Shadow);
    }
    // Tested before pressed: a disabled button gets this text even in the pressed frame. The grey
    // copy lies over the white one and a pixel to its left, which leaves a white rim.
    if (state.disabled) {
        look.texts.push_back({LineBox(item, item, textHeight), ButtonColour::White});
        look.texts.push_back({LineBox(Moved(item, -1), item, textHeight), ButtonColour::Grey});
    } else if (state.pressed) {
        look.texts.push_back({LineBox(item, item, textHeight), ButtonColour::Text});
    } else {
        // One pixel further left than in the pressed look, so pressing moves the text right.
        look.texts.push_back({LineBox(Moved(item, -1), item, textHeight), ButtonColour::Text});
    }
    if (state.focused) {
        look.focusRect = true;
        // Measured from the item, not from r, so it stays put when the frame changes.
        look.focus = Shrunk(item, 4);
    }
    return look;
}

} // namespace tavopanel
