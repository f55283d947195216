// The samples of one device that the view can show: a ring of the newest
// `capacity` samples, time and the three positions in separate arrays so
// that the decimation scans plain arrays. Each block of kBlock slots keeps
// the minimum and maximum of its samples, so that a column that spans whole
// blocks takes them without looking at each sample.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Decimate.h"

namespace tavoscope {

constexpr int kAxes = 3;

class SampleStore {
public:
    static constexpr std::size_t kBlock = 256;

    explicit SampleStore(std::size_t capacity);

    // Appends a sample; one older than the newest (a late or repeated
    // datagram) is left out, so that times stay in order. False then.
    bool Push(int64_t time, const std::array<int64_t, kAxes> &position);
    void Clear();

    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return time_.size(); } // a multiple of kBlock
    int64_t FirstTime() const;
    int64_t LastTime() const;

    // Min/max columns of one axis over [t0, t1).
    void Columns(int axis, int64_t t0, int64_t t1, std::span<Column> out) const;

private:
    std::vector<int64_t> time_;
    std::array<std::vector<int64_t>, kAxes> position_;
    std::array<std::vector<int64_t>, kAxes> blockMin_, blockMax_;
    std::vector<uint32_t> blockFill_; // samples written since the block's first slot was
    std::size_t head_ = 0;            // slot of the oldest sample
    std::size_t size_ = 0;
};

} // namespace tavoscope
