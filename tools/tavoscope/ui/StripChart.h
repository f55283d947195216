// The strip chart of one device: the three axes' positions against the
// device's timestamp, drawn from min/max columns (one per pixel), with a
// mark on the time axis wherever samples were lost. The wheel zooms; a
// paused view pans with the mouse and the arrow keys.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "Decimate.h"
#include "DeviceFeed.h"
#include "ViewWindow.h"

namespace tavoscope {

class StripChart : public QWidget {
    Q_OBJECT

public:
    explicit StripChart(std::shared_ptr<DeviceFeed> feed, QWidget *parent = nullptr);

    ViewWindow &View() { return view_; }
    void SetAxisVisible(int axis, bool visible);
    bool AxisVisible(int axis) const { return visible_[axis]; }
    // Autoscale (the default) or a fixed range in device units.
    void SetAutoscale(bool on) { autoscale_ = on; }
    void SetFixedRange(double low, double high);
    void Pause();
    void Resume() { view_.Resume(); }

    // What the last paint drew, for tests and the benchmark.
    const std::vector<Column> &DrawnColumns(int axis) const { return drawn_[axis]; }
    std::size_t DrawnMarks() const { return drawnMarks_; }
    std::pair<double, double> DrawnRange() const { return {low_, high_}; }
    int64_t DrawnStart() const { return drawnStart_; }
    int64_t DrawnEnd() const { return drawnEnd_; }
    int PlotWidth() const;

    QSize sizeHint() const override { return {800, 300}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRect PlotRect() const;
    int64_t Edge() const;

    std::shared_ptr<DeviceFeed> feed_;
    ViewWindow view_;
    std::array<bool, kAxes> visible_{true, true, true};
    bool autoscale_ = true;
    double fixedLow_ = -10, fixedHigh_ = 10;
    std::array<std::vector<Column>, kAxes> drawn_;
    std::size_t drawnMarks_ = 0;
    double low_ = 0, high_ = 0;
    int64_t drawnStart_ = 0, drawnEnd_ = 0;
    int dragX_ = 0;
};

} // namespace tavoscope
