#include "PanelFonts.h"

#include <QFontMetrics>
#include <QStringList>

#include <cstdlib>

namespace tavopanel {

namespace {

constexpr int kDialogFontPixels = 11;
constexpr int kLcdAverageWidth = 6;

}  // namespace

void InstallFontSubstitutes() {
  const QString metricTwin = QStringLiteral("Liberation Sans");
  for (const char* face : {"Arial", "MS Shell Dlg", "Wingdings 2", "Wingdings 3"}) {
    const QString name = QString::fromLatin1(face);
    if (!QFont::substitutes(name).contains(metricTwin)) QFont::insertSubstitution(name, metricTwin);
  }
}

QFont MakeFont(int height, int weight, const QString& face) {
  InstallFontSubstitutes();
  QFont font(face);
  font.setPixelSize(std::abs(height));
  font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  // Pixel-exact layouts need the same glyph widths at every size.
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

QFont DialogFont() { return MakeFont(kDialogFontPixels, 400, QStringLiteral("MS Shell Dlg")); }

QFont LcdFont() {
  QFont font = MakeFont(12, 700, QStringLiteral("Arial"));
  // The device's font is 6 pixels wide on average; stretch the face to it.
  const int average = QFontMetrics(font).averageCharWidth();
  if (average > 0 && average != kLcdAverageWidth) {
    font.setStretch(100 * kLcdAverageWidth / average);
  }
  return font;
}

}  // namespace tavopanel
