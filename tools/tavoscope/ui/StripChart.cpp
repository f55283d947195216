/*
 * Paints one device's samples as a scrolling chart and turns wheel, mouse and key input into
 * changes of the visible time window. Input that moves or zooms the window alters view_ and asks
 * for a repaint; paintEvent then takes the window from view_, pulls columns and loss marks from
 * the feed, settles the vertical range and draws. Each paint stores the window, columns, range and
 * mark count it used, so the Drawn accessors describe the last paint, not settings changed since.
 */
#include "StripChart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavoscope {

namespace {

constexpr double kCountsPerUnit = 4096.0;
constexpr int kLeft = 70, kRight = 10, kTop = 8, kBottom = 24;
const QColor kAxisColours[kAxes] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                    QColor(0x2c, 0xa0, 0x2c)};

// A round step for about `n` grid lines over `range`.
double NiceStep(double range, int n)
{
    // Rounds up to 1, 2, 5 or 10 times a power of ten: range 20 with n = 5 gives raw 4, p 1 and
    // step 5. The range must be above zero, or the logarithm yields no usable step.
    const double raw = range / std::max(n, 1);
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p)
            return m * p;
    // Reached when floating-point rounding leaves raw just above 10 * p.
    return 10 * p;
}

} // namespace

StripChart::StripChart(std::shared_ptr<DeviceFeed> feed, QWidget *parent)
    : QWidget(parent), feed_(std::move(feed))
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(300, 120);
    // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StripChart::SetAxisVisible(int axis, bool visible)
{
    // An unknown axis is ignored. The setters request no repaint, so a change shows at the next
    // one.
    if (axis >= 0 && axis < kAxes)
        visible_[axis] = visible;
}

void StripChart::SetFixedRange(double low, double high)
{
    if (high < low)
        std::swap(low, high);
    // Keeps the range at least one count high, since painting divides by it: 2 to 2 becomes 2 to
    // about 2.00024.
    if (high - low < 1.0 / kCountsPerUnit)
        high = low + 1.0 / kCountsPerUnit;
    fixedLow_ = low;
    fixedHigh_ = high;
    autoscale_ = false;
}

void StripChart::Pause()
{
    view_.Pause(Edge());
}

// The right edge of a running view lies just past the newest sample, so
// that it is drawn (columns hold [start, end)).
int64_t StripChart::Edge() const
{
    return feed_->LatestTime() + 1;
}

QRect StripChart::PlotRect() const
{
    // At least one pixel each way, however small the widget, so there is a column to fill and no
    // division by zero.
    return QRect(kLeft, kTop, std::max(1, width() - kLeft - kRight),
                 std::max(1, height() - kTop - kBottom));
}

int StripChart::PlotWidth() const
{
    return PlotRect().width();
}

void StripChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect plot = PlotRect();
    p.fillRect(plot, Qt::white);

    // The edge is read once, so columns, grid and marks of this paint share one window.
    const int64_t latest = Edge();
    const int64_t t1 = view_.End(latest), t0 = t1 - view_.Span();
    drawnStart_ = t0;
    drawnEnd_ = t1;
    const std::size_t width = static_cast<std::size_t>(plot.width());
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    for (int a = 0; a < kAxes; ++a) {
        // The vector's size tells the feed how many columns to fill; a hidden axis keeps an empty
        // one.
        drawn_[a].assign(visible_[a] ? width : 0, Column{});
        if (!visible_[a])
            continue;
        feed_->Columns(a, t0, t1, drawn_[a]);
        for (const Column &c : drawn_[a])
            if (c.count) {
                lo = std::min(lo, c.min / kCountsPerUnit);
                hi = std::max(hi, c.max / kCountsPerUnit);
            }
    }
    if (!autoscale_) {
        lo = fixedLow_;
        // The limits are still crossed when no visible axis had a sample in the window.
        hi = fixedHigh_;
    } else if (lo > hi) {
        lo = -1;
        hi = 1;
    } else {
        // The minimum of one count gives a flat trace a range: all samples at 4096 counts give 1
        // plus or minus 1/4096.
        const double pad = std::max((hi - lo) * 0.05, 1.0 / kCountsPerUnit);
        lo -= pad;
        hi += pad;
    }
    low_ = lo;
    high_ = hi;
    // Maps lo to the bottom pixel row and hi to the top one, so both must be final before this is
    // used.
    auto y = [&](int64_t counts) {
        return plot.bottom() - (counts / kCountsPerUnit - lo) / (hi - lo) * (plot.height() - 1);
    };

    // Grid and labels: units up the side, seconds before the right edge along the bottom.
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    const double vStep = NiceStep(hi - lo, 5);
    const QColor text = palette().windowText().color();
    // Starts at the first multiple of the step inside the range: -1.1 to 1.1 gives step 0.5 and
    // lines from -1 to 1.
    for (double v = std::ceil(lo / vStep) * vStep; v <= hi; v += vStep) {
        const double py = plot.bottom() - (v - lo) / (hi - lo) * (plot.height() - 1);
        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        p.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
        p.setPen(text);
        // Repeated addition can leave a tiny remainder where zero belongs; it is printed as 0.
        p.drawText(QRectF(0, py - 8, kLeft - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(std::abs(v) < vStep / 2 ? 0.0 : v, 'g', 6));
    }
    const double spanS = view_.Span() / 1e6;
    const double tStep = NiceStep(spanS, 8);
    // The small tolerance keeps the last line when rounding carries s just past the span. A span
    // of 10 s gives step 2 and lines at 0 to 10.
    for (double s = 0; s <= spanS + 1e-12; s += tStep) {
        const double px = plot.right() - s / spanS * plot.width();
        p.setPen(QColor(0xdd, 0xdd, 0xdd));
        p.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
        p.setPen(text);
        p.drawText(QRectF(px - 40, plot.bottom() + 2, 80, kBottom - 4), Qt::AlignCenter,
                   s == 0 ? (view_.Paused() ? QStringLiteral("paused") : QStringLiteral("now"))
                          : QStringLiteral("-%1 s").arg(s, 0, 'g', 4));
    }

    // Each column is a vertical stroke from min to max, joined to the next
    // column from its last value to that one's first.
    p.setClipRect(plot);
    std::vector<QPointF> line;
    line.reserve(width * 4);
    for (int a = 0; a < kAxes; ++a) {
        if (!visible_[a])
            continue;
        line.clear();
        auto flush = [&] {
            if (line.size() > 1)
                p.drawPolyline(line.data(), static_cast<int>(line.size()));
            line.clear();
        };
        p.setPen(QPen(kAxisColours[a], 1));
        for (std::size_t c = 0; c < width; ++c) {
            const Column &col = drawn_[a][c];
            if (col.count == 0)
                continue;
            const double x = plot.left() + static_cast<double>(c) + 0.5;
            line.emplace_back(x, y(col.first));
            // A lone sample needs one point; otherwise the stroke enters at the first value,
            // covers both extremes and leaves at the last.
            if (col.count > 1) {
                line.emplace_back(x, y(col.min));
                line.emplace_back(x, y(col.max));
                line.emplace_back(x, y(col.last));
            }
        }
        flush();
    }

    // Loss marks: a red stroke through the plot and a triangle on the time axis.
    const auto marks = feed_->Marks(t0, t1);
    drawnMarks_ = marks.size();
    // The triangles lie below the plot, where clipping would hide them.
    p.setClipping(false);
    int lastX = std::numeric_limits<int>::min();
    for (const LossMark &m : marks) {
        const int x = plot.left() + ColumnOf(m.time, t0, t1, width);
        // Neighbouring marks on the same pixel are drawn once, in the first one's colour, though
        // drawnMarks_ counts them all.
        if (x == lastX)
            continue;
        lastX = x;
        p.setPen(QPen(QColor(255, 0, 0, 90), 1));
        p.drawLine(x, plot.top(), x, plot.bottom());
        p.setPen(Qt::NoPen);
        p.setBrush(m.overflow ? QColor(160, 0, 160) : QColor(220, 0, 0));
        const QPointF tri[3] = {{x - 4.0, plot.bottom() + 8.0},
                                {x + 4.0, plot.bottom() + 8.0},
                                {double(x), plot.bottom() + 1.0}};
        p.drawPolygon(tri, 3);
    }
    p.setPen(text);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    // Legend
    int lx = plot.left() + 6;
    for (int a = 0; a < kAxes; ++a) {
        if (!visible_[a])
            continue;
        p.setPen(kAxisColours[a]);
        p.drawText(lx, plot.top() + 14, QStringLiteral("X%1").arg(a + 1));
        lx += 28;
    }
}

void StripChart::wheelEvent(QWheelEvent *event)
{
    const QRect plot = PlotRect();
    // A fraction of the plot width, 0 at the left edge; over the margins it falls below 0 or above
    // 1.
    const double anchor = (event->position().x() - plot.left()) / std::max(1, plot.width());
    view_.Zoom(event->angleDelta().y() > 0 ? 0.5 : 2.0, anchor, Edge());
    update();
    event->accept();
}

void StripChart::mousePressEvent(QMouseEvent *event)
{
    dragX_ = static_cast<int>(event->position().x());
    setFocus();
}

void StripChart::mouseMoveEvent(QMouseEvent *event)
{
    if (!view_.Paused() || !(event->buttons() & Qt::LeftButton))
        return;
    const int x = static_cast<int>(event->position().x());
    // Dragging 80 pixels right across an 800 pixel plot pans by -0.1, the same as the Left key.
    view_.Pan(-static_cast<double>(x - dragX_) / std::max(1, PlotRect().width()));
    // Each move pans only by the distance since the previous event.
    dragX_ = x;
    update();
}

void StripChart::keyPressEvent(QKeyEvent *event)
{
    const int64_t latest = Edge();
    switch (event->key()) {
    case Qt::Key_Left:
        view_.Pan(-0.1);
        break;
    case Qt::Key_Right:
        view_.Pan(0.1);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        view_.Zoom(0.5, 0.5, latest);
        break;
    case Qt::Key_Minus:
        view_.Zoom(2.0, 0.5, latest);
        break;
    default:
        // Other keys go to the base class, and nothing is repainted.
        QWidget::keyPressEvent(event);
        return;
    }
    update();
}

} // namespace tavoscope
