// Counts the samples a stream lost: gaps in the trigger counter (which wraps)
// and the FIFO's overflow reports, and remembers where they happened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tavo_recorder/sample.h"

namespace tavo::recorder {

// A run of trigger counter values that never arrived.
struct Gap {
    uint64_t atSample = 0; // samples received before the one after the gap
    uint32_t lastTrigger = 0, nextTrigger = 0;
    uint64_t lost = 0;
};

// The FIFO reported that it dropped entries because it was full.
struct Overflow {
    uint64_t atSample = 0; // samples received before the report
    uint32_t lastTrigger = 0;
};

class LossCounter {
public:
    // Only the first kKeptEvents gaps and overflows are kept; the counts are
    // exact whatever their number.
    static constexpr std::size_t kKeptEvents = 1000;

    explicit LossCounter(unsigned counterBits = kTriggerCounterBits);

    // Each received sample's trigger counter, in the order of arrival.
    void sample(uint32_t trigger);
    // The FIFO reported a loss after the samples given so far.
    void overflow();

    uint64_t samples() const { return samples_; }
    uint64_t lost() const { return lost_; }     // counter values missing
    uint64_t gaps() const { return gapCount_; } // runs of missing values
    uint64_t overflows() const { return overflowCount_; }
    uint64_t repeated() const { return repeated_; }   // same counter twice in a row
    uint64_t backwards() const { return backwards_; } // counter went back (reset, reordering)
    bool lossy() const { return lost_ > 0 || overflowCount_ > 0; }
    const std::vector<Gap> &gapList() const { return gapList_; }
    const std::vector<Overflow> &overflowList() const { return overflowList_; }

    // "1000 samples, 12 lost in 3 gaps, 1 FIFO overflow"
    std::string summary() const;

private:
    uint32_t mask_;
    bool first_ = true;
    uint32_t last_ = 0;
    uint64_t samples_ = 0, lost_ = 0, gapCount_ = 0, overflowCount_ = 0, repeated_ = 0,
             backwards_ = 0;
    std::vector<Gap> gapList_;
    std::vector<Overflow> overflowList_;
};

} // namespace tavo::recorder
