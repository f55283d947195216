#include "PanelFonts.h"

#include <QStringList>

#include <cstdlib>

namespace tavopanel {

namespace {

constexpr int kDialogFontPixels = 11;

} // namespace

void InstallFontSubstitutes()
{
    const QString metricTwin = QStringLiteral("Liberation Sans");
    for (const char *face : {"Arial", "MS Shell Dlg", "Wingdings 2", "Wingdings 3"}) {
        const QString name = QString::fromLatin1(face);
        if (!QFont::substitutes(name).contains(metricTwin))
            QFont::insertSubstitution(name, metricTwin);
    }
}

QFont MakeFont(int height, int weight, const QString &face)
{
    InstallFontSubstitutes();
    QFont font(face);
    font.setPixelSize(std::abs(height));
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    // Pixel-exact layouts need the same glyph widths at every size.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont DialogFont()
{
    return MakeFont(kDialogFontPixels, 400, QStringLiteral("MS Shell Dlg"));
}

QFont LcdFont()
{
    // An average width of 6 pixels is Arial Bold's own at this height, so the
    // metric-compatible face is used unstretched (its table of averages is
    // computed differently and reads 7).
    return MakeFont(12, 700, QStringLiteral("Arial"));
}

} // namespace tavopanel
