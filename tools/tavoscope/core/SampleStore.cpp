/*
 * Keeps the newest samples in a ring and answers column queries from it. Push writes a slot and
 * updates the summary of its block; Columns walks the ring's two runs in time order and uses a
 * summary where a whole block fits in a column, single samples elsewhere. This relies on times
 * that never decrease, which Push enforces, and on a capacity of whole blocks.
 */
#include "SampleStore.h"

#include <algorithm>

namespace tavoscope {

SampleStore::SampleStore(std::size_t capacity)
    : time_((std::max<std::size_t>(capacity, 1) + kBlock - 1) / kBlock * kBlock)
{
    for (auto &p : position_)
        p.resize(time_.size());
    for (auto &b : blockMin_)
        b.resize(time_.size() / kBlock);
    for (auto &b : blockMax_)
        b.resize(time_.size() / kBlock);
    blockFill_.assign(time_.size() / kBlock, 0);
}

bool SampleStore::Push(int64_t time, const std::array<int64_t, kAxes> &position)
{
    // Equal times are accepted. The size is tested first because LastTime gives 0 for an empty
    // store, which would refuse negative times.
    if (size_ > 0 && time < LastTime())
        return false;
    const std::size_t cap = time_.size();
    std::size_t slot;
    if (size_ < cap) {
        slot = (head_ + size_) % cap;
        ++size_;
    } else {
        // When full, the oldest sample's slot is reused and the next oldest becomes the head.
        slot = head_;
        head_ = (head_ + 1) % cap;
    }
    time_[slot] = time;
    const std::size_t b = slot / kBlock;
    // Writing a block's first slot starts its summary anew. Until all 256 slots are rewritten, the
    // summary leaves out the old samples still in the block, and blockFill_ below kBlock shows
    // that.
    const bool fresh = slot % kBlock == 0;
    if (fresh)
        blockFill_[b] = 0;
    ++blockFill_[b];
    for (int a = 0; a < kAxes; ++a) {
        position_[a][slot] = position[a];
        blockMin_[a][b] = fresh ? position[a] : std::min(blockMin_[a][b], position[a]);
        blockMax_[a][b] = fresh ? position[a] : std::max(blockMax_[a][b], position[a]);
    }
    return true;
}

void SampleStore::Clear()
{
    // With head_ back at 0 the next Push lands on the first slot of a block, so stale extremes are
    // replaced, not merged.
    head_ = size_ = 0;
    std::fill(blockFill_.begin(), blockFill_.end(), 0);
}

int64_t SampleStore::FirstTime() const
{
    return size_ ? time_[head_] : 0;
}
int64_t SampleStore::LastTime() const
{
    return size_ ? time_[(head_ + size_ - 1) % time_.size()] : 0;
}

void SampleStore::Columns(int axis, int64_t t0, int64_t t1, std::span<Column> out) const
{
    // Unlike Decimate, each call starts from empty columns.
    std::fill(out.begin(), out.end(), Column{});
    const std::size_t width = out.size();
    if (width == 0 || t1 <= t0 || size_ == 0)
        return;
    const std::size_t cap = time_.size();
    // With 1024 slots, all full, and head_ 300, the runs are 300-1023 and 0-299. Block 1 is split
    // between them, so its samples are read singly; until the ring wraps, the second run is empty.
    const std::size_t firstPart = std::min(size_, cap - head_);
    const int64_t *t = time_.data();
    const int64_t *y = position_[axis].data();
    const __int128 span = t1 - t0;
    // Column c holds the times from t0 + ceil(c * span / width) on (as Decimate).
    auto start = [&](std::size_t c) {
        return c >= width ? t1
                          : t0 + static_cast<int64_t>(
                                     (static_cast<__int128>(c) * span + width - 1) / width);
    };
    // The ring's two runs of slots, in time order.
    const std::pair<std::size_t, std::size_t> runs[2] = {{head_, head_ + firstPart},
                                                         {0, size_ - firstPart}};
    for (auto [from, end] : runs) {
        std::size_t i = static_cast<std::size_t>(std::lower_bound(t + from, t + end, t0) - t);
        while (i < end && t[i] < t1) {
            const std::size_t c = static_cast<std::size_t>(ColumnOf(t[i], t0, t1, width));
            const int64_t colEnd = start(c + 1);
            Column &col = out[c];
            // A column can take samples from both runs, so the second adds to what the first left.
            int64_t lo = col.count ? col.min : y[i], hi = col.count ? col.max : y[i];
            if (col.count == 0)
                col.first = y[i];
            uint32_t n = 0;
            while (i < end && t[i] < colEnd) {
                const std::size_t b = i / kBlock;
                // A whole block of consecutive samples inside the column: its summary.
                if (i % kBlock == 0 && i + kBlock <= end && blockFill_[b] == kBlock &&
                    t[i + kBlock - 1] < colEnd) {
                    // Times ascend, so the block's last time being inside the column proves the
                    // same for the whole block.
                    lo = std::min(lo, blockMin_[axis][b]);
                    hi = std::max(hi, blockMax_[axis][b]);
                    i += kBlock;
                    n += kBlock;
                } else {
                    lo = std::min(lo, y[i]);
                    hi = std::max(hi, y[i]);
                    ++i;
                    ++n;
                }
            }
            col.min = lo;
            col.max = hi;
            col.last = y[i - 1];
            col.count += n;
        }
    }
}

} // namespace tavoscope
