// A keypad button drawn by the program: its own text and face colours, its
// own font and, instead of its text, an optional single symbol character.
#pragma once

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QString>

#include "ButtonFrame.h"

namespace tavopanel {

struct KeyFontDescription {
    QString faceName; // at most 31 characters
    int height = 0;   // negative: character height in pixels
    int weight = 0;
    int charSet = 0; // the default character set once set
};

class KeyButton : public QPushButton {
    Q_OBJECT

public:
    explicit KeyButton(QWidget *parent = nullptr);

    void SetColours(const QColor &text, const QColor &face);
    void SetFont(int height, int weight, const QString &faceName);
    void SetFont(int height, int weight, const QString &faceName, int symbol);

    QColor TextColour() const { return textColour_; }
    QColor FaceColour() const { return faceColour_; }
    const KeyFontDescription &FontDescription() const { return fontDescription_; }
    int Symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor ColourOf(ButtonColour role) const;
    void PaintFocusRect(QPainter &painter, const QRect &rect) const;

    QColor textColour_;
    QColor faceColour_;
    QColor disabledFaceColour_;
    KeyFontDescription fontDescription_;
    int symbol_ = 0;
};

} // namespace tavopanel
