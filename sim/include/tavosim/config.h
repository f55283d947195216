// The configuration of an emulated device: what it is at power-on.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace tavosim {

// Interface type as GetAxisInfo reports it.
enum class AxisInterface : uint8_t { Incremental = 1, Venor21 = 2, Venor22 = 3, Absent = 255 };

enum class MotionKind : uint8_t { Still, Ramp, Sine };

// Movement of an axis in counts (1/4096 unit): Ramp moves `rate` counts per
// second; Sine swings by `amplitude` counts around the start with `rate`
// cycles per second; Still stays at the start.
struct Motion {
    MotionKind kind = MotionKind::Ramp;
    double rate = 1024.0;
    double amplitude = 0.0;
};

struct AxisConfig {
    AxisInterface interface = AxisInterface::Incremental;
    Motion motion;
    int64_t start = 0;       // position at power-on, counts
    int64_t refMark1 = 4096; // first reference mark, counts of the scale
    int64_t refMark2 = 8192; // second reference mark
    uint8_t encoderType = 1; // 1 linear
    uint8_t refMarkKind = 1; // 0 none, 1 single marks, 2 distance-coded
};

struct DeviceConfig {
    std::array<AxisConfig, 3> axes = [] {
        std::array<AxisConfig, 3> a{};
        a[0].motion = {MotionKind::Ramp, 1024.0, 0.0};   // 0.25 unit/s
        a[1].motion = {MotionKind::Sine, 0.05, 40960.0}; // +-10 units, 20 s a cycle
        a[2].motion = {MotionKind::Ramp, -256.0, 0.0};
        a[2].start = 409600;
        return a;
    }();
    uint32_t firmware = 12345;
    uint32_t bootloader = 1100;
    uint32_t interfaceVersion = 0x01040000; // 1.4
    std::string identNumber = "1034567-01";
    std::string serialNumber = "12345678";
    std::string defaultHostname = "tavo5678";
    std::array<uint8_t, 6> mac = {0x02, 0x54, 0x41, 0x56, 0x4F, 0x01};
    uint8_t bootMode = 0;
    uint8_t updateState = 0;
    std::chrono::milliseconds resetDelay{500};    // until the device listens again
    std::chrono::milliseconds minKeyInterval{20}; // faster keys get Status 1
    int64_t temperature = 83968;                  // 1/4096 degree C (20.5)
    std::size_t maxClients = 8;
    uint32_t timerTriggerPeriod = 10000; // microseconds (100 per second)
};

} // namespace tavosim
