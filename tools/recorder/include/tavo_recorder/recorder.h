// Reads a connection's stream from the FIFO, counts its losses and hands the
// samples to a sink (if there is one) and to the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "tavo_recorder/loss_counter.h"
#include "tavo_recorder/sample.h"
#include "tavo_recorder/sink.h"

namespace tavo::recorder {

// The device's timer trigger and soft-realtime mode, switched on by start()
// and off again by stop() or the destructor.
class StreamSwitch {
public:
    explicit StreamSwitch(int32_t handle) : handle_(handle) {}
    ~StreamSwitch() { stop(); }
    StreamSwitch(const StreamSwitch &) = delete;
    StreamSwitch &operator=(const StreamSwitch &) = delete;
    // Sets the period (microseconds), starts the trigger and the stream; the
    // library's result code, with *what saying which step failed.
    uint32_t start(uint32_t periodUs, const char **what);
    void stop();

private:
    int32_t handle_;
    bool trigger_ = false, streaming_ = false;
};

// What a recording of this connection is: serial, firmware, interface
// version and trigger period read from the device. The library's result
// code; info->start is set to now.
uint32_t DescribeRecording(int32_t handle, const std::string &device, RecordingInfo *info);

class Recorder {
public:
    // sink may be null (count only); it is not owned.
    Recorder(int32_t handle, Sink *sink) : handle_(handle), sink_(sink) {}
    // Loads the entry layout; the library's result code.
    uint32_t open();
    // Reads up to max samples, waiting up to waitMs for the first (as
    // TavoReadFIFOData). An overflow report is counted, not returned. The
    // samples are appended to *out when out is given. Returns the library's
    // result code; *got the number read. A sink's failure is thrown (SinkError).
    uint32_t read(uint32_t max, int32_t waitMs, uint32_t *got, std::vector<Sample> *out = nullptr);
    const LossCounter &losses() const { return losses_; }

private:
    int32_t handle_;
    Sink *sink_;
    EntryLayout layout_;
    LossCounter losses_;
    std::vector<uint8_t> buffer_;
    std::vector<Sample> batch_;
};

} // namespace tavo::recorder
