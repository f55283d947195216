// Fonts of the panel. The faces the panel asks for (Arial, the dialog font,
// the symbol fonts) are mapped to Liberation Sans, which has Arial's metrics;
// the symbol characters themselves are drawn as shapes (SymbolGlyph).
#pragma once

#include <QFont>
#include <QString>

namespace tavopanel {

// Maps the faces to Liberation Sans; safe to call more than once.
void InstallFontSubstitutes();

// A font by character height in pixels (a negative height, as the keypad
// passes it, means the same), weight (400 normal, 700 bold) and face.
QFont MakeFont(int height, int weight, const QString &face);

// "MS Shell Dlg", 8 point at 96 DPI: 11 pixels.
QFont DialogFont();

// The LCD's text font: Arial bold, 12 pixels high, 6 pixels wide on average.
QFont LcdFont();

} // namespace tavopanel
