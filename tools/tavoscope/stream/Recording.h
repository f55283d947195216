// A recording of one or more devices' streams, through the shared
// recorder: HDF5 (one file, a group per device, Hdf5Writer) or CSV (a file
// per device, CsvSink). The stream threads hand it their batches; a device
// that is lost ends it, with the file closed.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceFeed.h"
#include "tavo_recorder/hdf5_writer.h"
#include "tavo_recorder/loss_counter.h"
#include "tavo_recorder/sink.h"

namespace tavoscope {

enum class RecordFormat { Hdf5, Csv };

class Recording {
public:
    // Null with `error` set when the file cannot be made.
    static std::unique_ptr<Recording> Start(const std::string &path, RecordFormat format,
                                            const std::vector<tavo::recorder::Hdf5Device> &devices,
                                            std::string &error);
    ~Recording();

    void Add(std::size_t device, const Sample *samples, std::size_t n, bool overflowBefore,
             const std::vector<BatchLoss> &losses);
    // Ends the recording because the device is gone; the file is closed.
    void DeviceLost(std::size_t device, const std::string &why);
    // Closes the file(s); false with `message` when anything failed.
    bool Stop(std::string &message);

    bool Ended() const;
    std::string Problem() const;
    uint64_t Samples(std::size_t device) const;
    uint64_t LossEvents(std::size_t device) const;
    std::string Path() const { return path_; }
    std::vector<std::string> Files() const;

private:
    Recording() = default;
    void Fail(const std::string &why);
    void CloseLocked();

    mutable std::mutex mutex_;
    std::string path_;
    std::unique_ptr<tavo::recorder::Hdf5Writer> hdf5_;
    std::vector<std::unique_ptr<tavo::recorder::Sink>> csv_;
    std::vector<tavo::recorder::LossCounter> losses_; // of what was recorded
    std::vector<uint64_t> lossEvents_;
    std::vector<std::string> files_;
    std::string problem_;
    bool ended_ = false;
};

} // namespace tavoscope
