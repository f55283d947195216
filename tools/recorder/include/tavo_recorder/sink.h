// Where a recording goes. A sink gets what the recording is, then the samples
// in order, then the loss totals. Formats are made by name through MakeSink;
// a new format is a Sink class and one line in the table in sink.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "tavo_recorder/loss_counter.h"
#include "tavo_recorder/sample.h"

namespace tavo::recorder {

// What a recording is; written at its start.
struct RecordingInfo {
    std::string device;            // address or host name as the user gave it
    std::string serial;            // the device's serial number
    std::string firmware;          // its firmware version text
    uint32_t interfaceVersion = 0; // major in bits 24-31, minor in 16-23
    uint32_t triggerPeriod = 0;    // timer trigger period, microseconds
    std::chrono::system_clock::time_point start{};
    std::string writer; // the program that records, with its version
};

// A sink that cannot open or write its file. The message says which file and
// why (strerror or the format library's reason).
struct SinkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual void begin(const RecordingInfo &info) = 0;
    virtual void write(std::span<const Sample> samples) = 0;
    // After the last sample; the sink closes its file (a second call does nothing).
    virtual void finish(const LossCounter &losses) = 0;
};

struct SinkFormat {
    const char *name;        // as given to --format
    const char *description; // one line for help texts
    bool toStandardOutput;   // the path "-" may stand for standard output
    std::unique_ptr<Sink> (*make)(const std::string &path);
};

// The formats there are, the first is the default.
std::span<const SinkFormat> SinkFormats();
// Finds the format by name (nullptr for an unknown name).
const SinkFormat *FindSinkFormat(const std::string &name);
// Opens a sink of that format on path; throws SinkError for an unknown
// format or a file that cannot be opened.
std::unique_ptr<Sink> MakeSink(const std::string &format, const std::string &path);

// "2026-12-21T15:04:05.123Z"
std::string IsoTime(std::chrono::system_clock::time_point t);

} // namespace tavo::recorder
