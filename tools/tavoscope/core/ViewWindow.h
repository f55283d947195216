// Which stretch of time the strip chart shows: the newest `span` while it
// runs; while paused, a stretch that zoom and pan move about.
#pragma once

#include <cstdint>

namespace tavoscope {

class ViewWindow {
public:
    static constexpr int64_t kMinSpan = 100;         // 100 us
    static constexpr int64_t kMaxSpan = 600'000'000; // 10 min

    int64_t Span() const { return span_; }
    void SetSpan(int64_t span);
    bool Paused() const { return paused_; }
    // Freezes the view at the newest time `latest`.
    void Pause(int64_t latest);
    void Resume() { paused_ = false; }
    // The right edge of the view: the newest sample while running.
    int64_t End(int64_t latest) const { return paused_ ? end_ : latest; }
    int64_t Start(int64_t latest) const { return End(latest) - span_; }
    // Zooms by `factor` (< 1 in, > 1 out) so that the time at `anchor` (0 left
    // edge .. 1 right edge) stays where it is; while running the right edge stays.
    void Zoom(double factor, double anchor, int64_t latest);
    // Moves a paused view by `fraction` of its span (> 0 later, < 0 earlier).
    void Pan(double fraction);

private:
    int64_t span_ = 10'000'000;
    int64_t end_ = 0;
    bool paused_ = false;
};

} // namespace tavoscope
