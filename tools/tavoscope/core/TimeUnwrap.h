// The device's 32-bit timestamp, unwrapped into a 64-bit time that keeps
// counting past the wrap (71 minutes at one tick per microsecond).
#pragma once

#include <cstdint>

namespace tavoscope {

class TimeUnwrap {
public:
    int64_t Next(uint32_t stamp)
    {
        if (!started_) {
            started_ = true;
            base_ = 0;
        } else if (stamp < last_ && last_ - stamp > 0x80000000u) {
            base_ += int64_t{1} << 32;
        } else if (stamp > last_ && stamp - last_ > 0x80000000u) {
            return base_ - (int64_t{1} << 32) + stamp; // a late sample from before the wrap
        }
        last_ = stamp;
        return base_ + stamp;
    }
    void Reset() { started_ = false; }

private:
    bool started_ = false;
    uint32_t last_ = 0;
    int64_t base_ = 0;
};

} // namespace tavoscope
