// The keypad's symbol-font characters drawn as shapes, because the symbol
// fonts are not installed: upward and downward triangles for the arrow keys
// and a bullet for the key below them.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

namespace tavopanel {

// True for the faces whose characters this class draws.
bool IsSymbolFace(const QString &face);

// Draws `symbol` of `face` centred in the line box, sized for a font of
// `pixelHeight` pixels.
void PaintSymbol(QPainter &painter, const QRect &lineBox, const QString &face, int symbol,
                 int pixelHeight, const QColor &colour);

} // namespace tavopanel
