/*
 * Turns batches of raw samples into what the window draws. Ingest passes each sample through the
 * loss counter and the time unwrapper, notes losses, stores the sample unless it is repeated or
 * late, and then refreshes the counters and the rate. The readers return copies or fill the
 * caller's columns under the same mutex, so they see whole batches only.
 */
#include "DeviceFeed.h"

namespace tavoscope {

namespace {
constexpr std::size_t kMaxMarks = 100000;
// The same bit as status::kAbsent in StatusText.h; the two must stay equal.
constexpr uint16_t kAbsent = 0x8000;
} // namespace

DeviceFeed::DeviceFeed(std::size_t capacity) : store_(capacity) {}

std::vector<BatchLoss> DeviceFeed::Ingest(const Sample *samples, std::size_t n, bool overflowBefore,
                                          double nowSeconds)
{
    std::vector<BatchLoss> losses;
    std::lock_guard lock(mutex_);
    if (overflowBefore)
        loss_.overflow();
    for (std::size_t i = 0; i < n; ++i) {
        const Sample &s = samples[i];
        // The counter keeps only totals, so the values before and after this sample tell what the
        // sample itself caused.
        const uint64_t lost = loss_.lost(), repeated = loss_.repeated(), back = loss_.backwards();
        loss_.sample(s.trigger);
        const uint64_t gap = loss_.lost() - lost;
        const bool skip = loss_.repeated() != repeated || loss_.backwards() != back;
        // The time axis is the timestamp of the first axis that is present.
        int clock = 0;
        // Stops at the last axis without testing it, so the index stays valid even when all axes
        // are absent.
        while (clock < kAxes - 1 && (s.axes[clock].status & kAbsent))
            ++clock;
        const int64_t time = unwrap_.Next(s.axes[clock].timestamp);
        const bool overflow = overflowBefore && i == 0;
        if (gap > 0 || overflow) {
            // The last trigger before the gap, in 16 bits: trigger 10 after 3 lost gives 6, and
            // trigger 1 after 3 lost wraps to 65533.
            const uint32_t before = (s.trigger - static_cast<uint32_t>(gap) - 1u) & 0xFFFFu;
            losses.push_back({i, gap, before, s.trigger, overflow});
            ++state_.lossEvents;
            marks_.push_back({time, gap, overflow});
            if (marks_.size() > kMaxMarks)
                marks_.pop_front();
        }
        for (int a = 0; a < kAxes; ++a)
            state_.status[a] = s.axes[a].status;
        if (!skip)
            store_.Push(time, {s.axes[0].position, s.axes[1].position, s.axes[2].position});
    }
    state_.received = loss_.samples();
    state_.lost = loss_.lost();
    state_.overflows = loss_.overflows();
    state_.repeated = loss_.repeated();
    state_.late = loss_.backwards();
    lastTime_ = store_.LastTime();
    history_.emplace_back(nowSeconds, state_.received);
    // Leaves at the front the newest entry that is at least a second old, if there is one. With
    // entries at 0, 0.4 and 1.1 s and now 1.5 s, 0 is dropped and the rate covers 1.1 s.
    while (history_.size() > 2 && nowSeconds - history_[1].first >= 1.0)
        history_.pop_front();
    const double dt = nowSeconds - history_.front().first;
    // Over a shorter stretch the quotient would jump about, so the previous rate stays.
    if (dt > 0.2)
        state_.rate = static_cast<double>(state_.received - history_.front().second) / dt;
    return losses;
}

void DeviceFeed::SetInputs(const std::array<int, 4> &levels)
{
    std::lock_guard lock(mutex_);
    state_.inputs = levels;
}

void DeviceFeed::SetProblem(const std::string &text)
{
    std::lock_guard lock(mutex_);
    state_.problem = text;
    // Apart from Reset, only Ingest changes the rate, so without this the last one would stay on
    // show after the device is lost.
    state_.rate = 0;
}

void DeviceFeed::Reset()
{
    std::lock_guard lock(mutex_);
    // The store and the unwrapper are cleared together: times that start again from a low stamp
    // would be refused by Push while older, larger ones remain.
    store_.Clear();
    unwrap_.Reset();
    loss_ = tavo::recorder::LossCounter();
    marks_.clear();
    history_.clear();
    state_ = FeedState{};
    lastTime_ = 0;
}

FeedState DeviceFeed::State() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

int64_t DeviceFeed::LatestTime() const
{
    std::lock_guard lock(mutex_);
    return lastTime_;
}

void DeviceFeed::Columns(int axis, int64_t t0, int64_t t1, std::span<Column> out) const
{
    std::lock_guard lock(mutex_);
    store_.Columns(axis, t0, t1, out);
}

std::vector<LossMark> DeviceFeed::Marks(int64_t t0, int64_t t1) const
{
    std::lock_guard lock(mutex_);
    std::vector<LossMark> out;
    for (const LossMark &m : marks_)
        if (m.time >= t0 && m.time < t1)
            out.push_back(m);
    return out;
}

} // namespace tavoscope
