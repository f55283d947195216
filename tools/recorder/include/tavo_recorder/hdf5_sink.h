// The sink "hdf5": a recording of one device in an HDF5 file, written by
// Hdf5Writer (group device0). Loss events are written as the gaps show in
// the trigger counter; FIFO overflows, which the sink learns of at the end,
// mark the event where they happened.
#pragma once

#include <memory>
#include <string>

#include "tavo_recorder/hdf5_writer.h"
#include "tavo_recorder/sink.h"

namespace tavo::recorder {

class Hdf5Sink : public Sink {
public:
    explicit Hdf5Sink(const std::string &path);
    void begin(const RecordingInfo &info) override;
    void write(std::span<const Sample> samples) override;
    void finish(const LossCounter &losses) override;

private:
    void check(bool ok);

    std::string path_;
    std::unique_ptr<Hdf5Writer> writer_;
    LossCounter gaps_; // the gaps of what was written, as it is written
};

} // namespace tavo::recorder
