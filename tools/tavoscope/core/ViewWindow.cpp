/*
 * Keeps a span and, while paused, a fixed right edge; the left edge is derived from both. Running
 * views ignore end_, so Zoom then changes only the span and Pan does nothing.
 */
#include "ViewWindow.h"

#include <algorithm>
#include <cmath>

namespace tavoscope {

void ViewWindow::SetSpan(int64_t span)
{
    span_ = std::clamp(span, kMinSpan, kMaxSpan);
}

void ViewWindow::Pause(int64_t latest)
{
    // A second Pause must not move a view that was panned.
    if (paused_)
        return;
    paused_ = true;
    end_ = latest;
}

void ViewWindow::Zoom(double factor, double anchor, int64_t latest)
{
    // Written this way, the test also refuses NaN.
    if (!(factor > 0))
        return;
    const int64_t old = span_;
    SetSpan(static_cast<int64_t>(std::llround(static_cast<double>(span_) * factor)));
    if (!paused_)
        return;
    anchor = std::clamp(anchor, 0.0, 1.0);
    const double at = static_cast<double>(End(latest) - old) + anchor * static_cast<double>(old);
    // Uses the clamped span, so the anchor holds at the limits too. End 1000, span 400, factor 0.5
    // and anchor 0.25 fix time 700: the new span is 200 and the end 850.
    end_ = static_cast<int64_t>(std::llround(at + (1.0 - anchor) * static_cast<double>(span_)));
}

void ViewWindow::Pan(double fraction)
{
    if (!paused_)
        return;
    end_ += static_cast<int64_t>(std::llround(fraction * static_cast<double>(span_)));
}

} // namespace tavoscope
