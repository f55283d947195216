// The device's LCD: status boxes, the numeric display drawn with glyph
// bitmaps, the indicator row and the soft-key labels. It is drawn off-screen
// from its model and copied to the window in one step.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string_view>

#include "LcdModel.h"
#include "LcdScene.h"

namespace tavopanel {

class LcdView : public QWidget {
    Q_OBJECT

public:
    // Width of the sunken client edge around the picture.
    static constexpr int kEdge = 2;

    explicit LcdView(QWidget *parent = nullptr);

    // Takes each accepted record (100 bytes) and repaints when the part from
    // byte 22 on changed.
    void UpdateIndicators(const char *record);

    // The caller repaints the view after a change of the display text.
    void SetDisplayText(std::string_view text);

    const LcdModel &Model() const { return model_; }
    // The picture of the client area (without the edge), as paint copies it.
    QImage Picture() const;
    const QFont &TextFont() const { return lcdFont_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor ColourOf(LcdColour colour) const;
    void PaintClientEdge(QPainter &painter) const;
    void PaintStep(QPainter &painter, const LcdStep &step) const;

    LcdModel model_;
    QFont lcdFont_;
    QHash<int, QPixmap> bitmaps_;
};

} // namespace tavopanel
