/*
 * Paints a push button completely by itself: paintEvent hands the widget's state and font height
 * to ComposeButton and draws the fills, text places and focus rectangle that come back. These
 * results name colours by role, and ColourOf turns a role into the key's own colour, a fixed one
 * or a palette entry. SetColours and SetFont store what the painting reads and schedule a repaint.
 * A symbol other than 0 takes the place of the button's text.
 */
#include "KeyButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include "PanelFonts.h"
#include "QtRects.h"
#include "SymbolGlyph.h"

namespace tavopanel {

namespace {

constexpr int kDefaultCharSet = 1;
constexpr int kMaxFaceName = 31;

} // namespace

KeyButton::KeyButton(QWidget *parent) : QPushButton(parent)
{
    const QPalette &p = palette();
    textColour_ = p.color(QPalette::ButtonText);
    faceColour_ = p.color(QPalette::Button);
    // SetColours leaves this one alone, so a disabled key shows the palette's button colour
    // whatever face it was given.
    disabledFaceColour_ = p.color(QPalette::Button);
    // Enter belongs to the dialog's default action, not to the focused key.
    setAutoDefault(false);
}

void KeyButton::SetColours(const QColor &text, const QColor &face)
{
    textColour_ = text;
    faceColour_ = face;
    update();
}

void KeyButton::SetFont(int height, int weight, const QString &faceName)
{
    // Symbol 0 stands for none, so this form also takes away a symbol set earlier and the text
    // shows again.
    SetFont(height, weight, faceName, 0);
}

void KeyButton::SetFont(int height, int weight, const QString &faceName, int symbol)
{
    fontDescription_ = {faceName.left(kMaxFaceName), height, weight, kDefaultCharSet};
    // Built from the shortened name, so that the font and FontDescription agree: a name of 40
    // characters becomes its first 31 in both.
    setFont(MakeFont(height, weight, fontDescription_.faceName));
    symbol_ = symbol;
    update();
}

QColor KeyButton::ColourOf(ButtonColour role) const
{
    const QPalette &p = palette();
    switch (role) {
    case ButtonColour::Face:
        return isEnabled() ? faceColour_ : disabledFaceColour_;
    case ButtonColour::Text:
        return textColour_;
    case ButtonColour::Black:
        return QColor(0, 0, 0);
    case ButtonColour::White:
        return QColor(255, 255, 255);
    case ButtonColour::Grey:
        return QColor(128, 128, 128);
    case ButtonColour::Light:
        return p.color(QPalette::Midlight);
    case ButtonColour::Shadow:
        return p.color(QPalette::Dark);
    case ButtonColour::DarkShadow:
        return p.color(QPalette::Shadow);
    }
    return textColour_;
}

void KeyButton::paintEvent(QPaintEvent *)
{
    ButtonState state;
    state.pressed = isDown();
    state.focused = hasFocus();
    state.isDefault = isDefault();
    state.disabled = !isEnabled();
    const QFontMetrics metrics(font());
    const ButtonLook look = ComposeButton({0, 0, width(), height()}, state, metrics.height());

    QPainter painter(this);
    // Painted in list order, so a later fill covers an earlier one where they overlap.
    for (const ButtonFill &fill : look.fills) {
        painter.fillRect(ToQRect(fill.rect), ColourOf(fill.colour));
    }
    painter.setFont(font());
    for (const ButtonText &text : look.texts) {
        const QRect lineBox = ToQRect(text.lineBox);
        const QColor colour = ColourOf(text.colour);
        if (symbol_ != 0 && IsSymbolFace(fontDescription_.faceName)) {
            PaintSymbol(painter, lineBox, fontDescription_.faceName, symbol_, font().pixelSize(),
                        colour);
            continue;
        }
        // The symbol of the soft keys is a Latin-1 character of the text face.
        const QString shown = symbol_ != 0 ? QString(QChar(symbol_)) : this->text();
        painter.setPen(colour);
        painter.drawText(lineBox,
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                         shown);
    }
    if (look.focusRect)
        PaintFocusRect(painter, ToQRect(look.focus));
}

// Every other pixel of the rectangle's edge, inverted like the system's
// focus rectangle, so that it shows on dark and light faces alike.
void KeyButton::PaintFocusRect(QPainter &painter, const QRect &rect) const
{
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QColor(255, 255, 255));
    const int l = rect.left();
    const int t = rect.top();
    // Both ends belong to the edge: left 3 and width 5 give r = 7, and the dots fall on x = 3, 5
    // and 7.
    const int r = rect.left() + rect.width() - 1;
    const int b = rect.top() + rect.height() - 1;
    for (int x = l; x <= r; x += 2) {
        painter.drawPoint(x, t);
        painter.drawPoint(x, b);
    }
    // Starts below the top row and ends above the bottom one, because a dot drawn twice with XOR
    // would vanish again.
    for (int y = t + 2; y < b; y += 2) {
        painter.drawPoint(l, y);
        painter.drawPoint(r, y);
    }
    painter.restore();
}

} // namespace tavopanel
