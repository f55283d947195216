/*
 * Draws the LCD in two stages: Picture has BuildLcdScene turn the model into a list of steps and
 * paints them into an image, and paintEvent puts the edge and that image on the window.
 * UpdateIndicators and SetDisplayText change only the model, the first also asking for a repaint
 * when the model reports a change. Picture needs no paint event, so the image can also be taken
 * from a view that is not shown.
 */
#include "LcdView.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QString>

#include "LcdPicture.h"
#include "PanelFonts.h"
#include "PanelResources.h"
#include "QtRects.h"

namespace tavopanel {

namespace {

// Each bitmap a scene step may name has to be listed here: PaintStep looks it up in bitmaps_, and
// a missing number yields a null pixmap, which draws nothing.
constexpr int kBitmaps[] = {142, 129, 134, 135, 136, 137, 138, 139, 140, 141, 143,
                            144, 145, 154, 155, 146, 151, 147, 148, 149, 150};

int AlignmentOf(TextAlign align)
{
    switch (align) {
    case TextAlign::CentreSingleLine:
        return Qt::AlignCenter | Qt::TextSingleLine;
    case TextAlign::RightSingleLine:
        return Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
    // The one case that keeps line breaks: TextSingleLine, set in the two above, makes drawText
    // treat a line feed as a blank.
    case TextAlign::CentreTopLines:
        return Qt::AlignHCenter | Qt::AlignTop;
    }
    return Qt::AlignCenter;
}

} // namespace

LcdView::LcdView(QWidget *parent) : QWidget(parent), lcdFont_(LcdFont())
{
    for (int id : kBitmaps)
        bitmaps_.insert(id, PanelBitmap(id));
    // Everything is painted by paintEvent; no background erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The edge counts on both sides: with kEdge = 2 the widget is 4 pixels wider and higher than
    // the picture.
    setFixedSize(kLcdClientWidth + 2 * kEdge, kLcdClientHeight + 2 * kEdge);
}

void LcdView::UpdateIndicators(const char *record)
{
    if (model_.UpdateIndicators(record))
        update();
}

void LcdView::SetDisplayText(std::string_view text)
{
    model_.SetDisplayText(text);
}

QColor LcdView::ColourOf(LcdColour colour) const
{
    switch (colour) {
    case LcdColour::Background:
        return palette().color(QPalette::Button);
    case LcdColour::White:
        return QColor(255, 255, 255);
    case LcdColour::DarkGrey:
        return QColor(108, 108, 108);
    case LcdColour::LightGrey:
        return QColor(192, 192, 192);
    case LcdColour::Black:
        return QColor(0, 0, 0);
    case LcdColour::OffGrey:
        return QColor(152, 152, 152);
    case LcdColour::Red:
        return QColor(255, 0, 0);
    case LcdColour::Green:
        return QColor(0, 255, 0);
    }
    return QColor(0, 0, 0);
}

void LcdView::PaintStep(QPainter &painter, const LcdStep &step) const
{
    switch (step.kind) {
    case LcdStep::Kind::Fill:
        painter.fillRect(ToQRect(step.rect), ColourOf(step.colour));
        break;
    case LcdStep::Kind::Text: {
        // The device's texts are single-byte characters with CR LF breaks.
        QString text = QString::fromLatin1(step.text.data(), qsizetype(step.text.size()));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        painter.setPen(ColourOf(step.colour));
        painter.drawText(ToQRect(step.rect), AlignmentOf(step.align), text);
        break;
    }
    case LcdStep::Kind::Bitmap:
        painter.drawPixmap(step.rect.left, step.rect.top, bitmaps_.value(step.bitmap));
        break;
    }
}

// The sunken client edge: grey and dark grey above and left, white and
// light grey below and right.
void LcdView::PaintClientEdge(QPainter &painter) const
{
    const QPalette &p = palette();
    const int w = width();
    const int h = height();
    // Later strips win the shared corners: in the outer ring the top right and bottom left pixels
    // end up light, and the top left one stays dark.
    painter.fillRect(0, 0, w, 1, p.color(QPalette::Dark));
    painter.fillRect(0, 0, 1, h, p.color(QPalette::Dark));
    painter.fillRect(0, h - 1, w, 1, p.color(QPalette::Light));
    painter.fillRect(w - 1, 0, 1, h, p.color(QPalette::Light));
    painter.fillRect(1, 1, w - 2, 1, p.color(QPalette::Shadow));
    painter.fillRect(1, 1, 1, h - 2, p.color(QPalette::Shadow));
    painter.fillRect(1, h - 2, w - 2, 1, p.color(QPalette::Midlight));
    painter.fillRect(w - 2, 1, 1, h - 2, p.color(QPalette::Midlight));
}

QImage LcdView::Picture() const
{
    // A new QImage holds undefined pixels, so the scene's steps have to cover the whole area
    // between them. Their order is the stacking order.
    QImage picture(kLcdClientWidth, kLcdClientHeight, QImage::Format_RGB32);
    QPainter offscreen(&picture);
    offscreen.setFont(lcdFont_);
    offscreen.setBackgroundMode(Qt::TransparentMode);
    for (const LcdStep &step : BuildLcdScene(model_))
        PaintStep(offscreen, step);
    return picture;
}

void LcdView::paintEvent(QPaintEvent *)
{
    const QImage picture = Picture();
    QPainter window(this);
    PaintClientEdge(window);
    window.drawImage(kEdge, kEdge, picture);
}

} // namespace tavopanel
