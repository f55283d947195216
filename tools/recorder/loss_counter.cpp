#include "tavo_recorder/loss_counter.h"

namespace tavo::recorder {

LossCounter::LossCounter(unsigned counterBits)
    : mask_(counterBits >= 32 ? 0xFFFFFFFFu : (1u << counterBits) - 1)
{
}

void LossCounter::sample(uint32_t trigger)
{
    trigger &= mask_;
    if (first_) {
        first_ = false;
    } else {
        // The step forward, modulo the counter's range: 1 is the next sample.
        const uint32_t step = (trigger - last_) & mask_;
        if (step == 0) {
            ++repeated_;
        } else if (step > mask_ / 2 + 1) {
            // More than half the range ahead is read as a step back: the counter was
            // reset or the datagram came late. Nothing is counted as lost for it.
            ++backwards_;
        } else if (step > 1) {
            ++gapCount_;
            lost_ += step - 1;
            if (gapList_.size() < kKeptEvents)
                gapList_.push_back({samples_, last_, trigger, step - 1u});
        }
    }
    last_ = trigger;
    ++samples_;
}

void LossCounter::overflow()
{
    ++overflowCount_;
    if (overflowList_.size() < kKeptEvents)
        overflowList_.push_back({samples_, last_});
}

std::string LossCounter::summary() const
{
    std::string s = std::to_string(samples_) + " samples, " + std::to_string(lost_) + " lost in " +
                    std::to_string(gapCount_) + (gapCount_ == 1 ? " gap, " : " gaps, ") +
                    std::to_string(overflowCount_) +
                    (overflowCount_ == 1 ? " FIFO overflow" : " FIFO overflows");
    if (repeated_ > 0)
        s += ", " + std::to_string(repeated_) + " repeated";
    if (backwards_ > 0)
        s += ", " + std::to_string(backwards_) + " out of order";
    return s;
}

} // namespace tavo::recorder
