/*
 * Draws symbol characters as filled shapes centred in a line box, scaled from the font's pixel
 * height. Up and down triangles exist for two codes of "Wingdings 3"; any other code or face gets
 * a round bullet.
 */
#include "SymbolGlyph.h"

#include <QPainterPath>
#include <QPolygonF>

namespace tavopanel {

namespace {

constexpr int kUpTriangle = 0x70;   // "Wingdings 3" p
constexpr int kDownTriangle = 0x71; // "Wingdings 3" q

void Triangle(QPainter &painter, const QPointF &centre, qreal width, qreal height, bool up,
              const QColor &colour)
{
    const qreal half = width / 2;
    const qreal top = centre.y() - height / 2;
    const qreal bottom = centre.y() + height / 2;
    QPolygonF shape;
    if (up) {
        shape << QPointF(centre.x(), top) << QPointF(centre.x() + half, bottom)
              << QPointF(centre.x() - half, bottom);
    } else {
        shape << QPointF(centre.x() - half, top) << QPointF(centre.x() + half, top)
              << QPointF(centre.x(), bottom);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(shape);
}

} // namespace

bool IsSymbolFace(const QString &face)
{
    return face.startsWith(QStringLiteral("Wingdings"));
}

void PaintSymbol(QPainter &painter, const QRect &lineBox, const QString &face, int symbol,
                 int pixelHeight, const QColor &colour)
{
    // The caller goes on drawing with this painter, so antialiasing, pen and brush are put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(lineBox.left() + lineBox.width() / 2.0,
                         lineBox.top() + lineBox.height() / 2.0);
    if (face == QStringLiteral("Wingdings 3") &&
        (symbol == kUpTriangle || symbol == kDownTriangle)) {
        // At a font height of 20 pixels the triangle is 14.4 wide and 11.2 high.
        Triangle(painter, centre, pixelHeight * 0.72, pixelHeight * 0.56, symbol == kUpTriangle,
                 colour);
    } else {
        // A height of 20 pixels gives a radius of 4, a bullet 8 across.
        const qreal radius = pixelHeight * 0.2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

} // namespace tavopanel
