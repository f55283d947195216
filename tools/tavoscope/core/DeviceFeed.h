// What the view knows about one device: its newest samples, where samples
// were lost, its counters, the status words and input levels. The stream
// thread writes it, the window reads it; one lock guards it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "SampleStore.h"
#include "TimeUnwrap.h"
#include "tavo_recorder/loss_counter.h"
#include "tavo_recorder/sample.h"

namespace tavoscope {

using tavo::recorder::Sample;

struct LossMark {
    int64_t time = 0;  // time of the first sample after the loss
    uint64_t lost = 0; // by the trigger counter
    bool overflow = false;
};

// A loss inside a batch handed to Ingest: before batch[index].
struct BatchLoss {
    std::size_t index = 0;
    uint64_t lost = 0;
    uint32_t triggerBefore = 0, triggerAfter = 0;
    bool overflow = false;
};

struct FeedState {
    uint64_t received = 0;
    uint64_t lost = 0;               // samples, by the trigger counter
    uint64_t lossEvents = 0;         // gaps and overflows
    uint64_t overflows = 0;          // FIFO overflows that the library reported
    uint64_t repeated = 0, late = 0; // repeated datagrams, counter steps back
    double rate = 0;                 // samples a second, over the last second
    std::array<uint16_t, kAxes> status{};
    std::array<int, 4> inputs{-1, -1, -1, -1}; // -1: not read yet
    std::string problem;                       // set when the device was lost
};

class DeviceFeed {
public:
    explicit DeviceFeed(std::size_t capacity = std::size_t{1} << 21);

    // A batch from the FIFO; `overflowBefore`: the library reported a loss
    // before its first sample. Returns the losses, for a recording.
    std::vector<BatchLoss> Ingest(const Sample *samples, std::size_t n, bool overflowBefore,
                                  double nowSeconds);
    void SetInputs(const std::array<int, 4> &levels);
    void SetProblem(const std::string &text);
    void Reset();

    FeedState State() const;
    int64_t LatestTime() const;
    void Columns(int axis, int64_t t0, int64_t t1, std::span<Column> out) const;
    std::vector<LossMark> Marks(int64_t t0, int64_t t1) const;

private:
    mutable std::mutex mutex_;
    SampleStore store_;
    TimeUnwrap unwrap_;
    tavo::recorder::LossCounter loss_;
    std::deque<LossMark> marks_;
    FeedState state_;
    std::deque<std::pair<double, uint64_t>> history_; // (seconds, received)
    int64_t lastTime_ = 0;
};

} // namespace tavoscope
