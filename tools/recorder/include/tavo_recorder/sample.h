// One sample of the soft-realtime stream in plain fields, and the columns a
// recording has. The layout of a converted FIFO entry is asked from the
// library once per connection, so nothing here depends on it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavo::recorder {

constexpr int kAxes = 3;
// The device's trigger counter is 16 bits wide and wraps to 0.
constexpr unsigned kTriggerCounterBits = 16;

struct AxisSample {
    uint16_t status = 0;    // axis status word
    int64_t position = 0;   // counts (4096 counts make one device unit)
    uint32_t timestamp = 0; // timestamp counter, in the device's timestamp ticks
    uint32_t analogue = 0;  // analogue signal A in bits 0-15, B in bits 16-31
};

struct Sample {
    uint32_t trigger = 0; // the device's trigger counter
    std::array<AxisSample, kAxes> axes{};
};

// A column of a recording: its name and unit, in the order the values come.
struct Column {
    std::string name;
    std::string unit;
};
// trigger, then status0, position0, timestamp0, analogue0, status1, ...
const std::vector<Column> &Columns();
// The values of a sample in the order of Columns().
std::vector<int64_t> Values(const Sample &s);

// Where each field sits in a converted entry of one connection.
class EntryLayout {
public:
    // Asks the library (TavoGetDataFieldPtr, TavoSizeOfFIFOEntry); returns its
    // result code, 0 when the layout is known.
    uint32_t load(int32_t handle);
    int32_t entrySize() const { return entrySize_; }
    Sample decode(const uint8_t *entry) const;

private:
    struct Field {
        int32_t offset = 0, size = 0;
    };
    Field trigger_;
    std::array<std::array<Field, 4>, kAxes> axes_{};
    int32_t entrySize_ = 0;
};

} // namespace tavo::recorder
