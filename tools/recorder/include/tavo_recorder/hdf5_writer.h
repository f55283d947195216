// Recordings of the sample stream as HDF5 files (the sink "hdf5" wraps one
// for a single device; tavoscope writes several devices into one file).
//
// One file per recording. Each device gets a group /deviceN with
//   samples       a chunked, compressed table with the columns of
//                 Columns(): trigger, then per axis statusK, positionK
//                 (counts), timestampK, analogueK
//   loss_events   one row per gap: row (first sample after it), lost,
//                 trigger_before, trigger_after, overflow
// and attributes that say where the samples came from. The file is written
// in SWMR mode with the latest file format: after each flush a reader
// (h5py.File(path, "r", swmr=True)) sees every row written so far, and a
// writer killed in the middle leaves a file that still opens.
//
// All methods may be called from several threads; they take one lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavo_recorder/loss_counter.h"
#include "tavo_recorder/sample.h"
#include "tavo_recorder/sink.h"

namespace tavo::recorder {

// Samples missing before row `row` of a device's table, or a FIFO overflow
// reported there.
struct LossEvent {
    uint64_t row = 0;
    uint64_t lost = 0; // by the trigger counter (0: none seen there)
    uint32_t triggerBefore = 0;
    uint32_t triggerAfter = 0;
    uint8_t overflow = 0; // 1: the library's FIFO overflowed here
};

// What a device's group says about it.
struct Hdf5Device {
    RecordingInfo info;
    std::string triggerSource = "timer"; // "timer", "external" or "software"
};

struct Hdf5Options {
    int compression = 1;       // deflate level 0 (none) to 9
    uint32_t chunkRows = 8192; // rows per chunk and per write
    std::chrono::milliseconds flushInterval{250};
};

class Hdf5Writer {
public:
    // Creates (replaces) the file; null with `error` set when that fails.
    static std::unique_ptr<Hdf5Writer> Create(const std::string &path,
                                              const std::vector<Hdf5Device> &devices,
                                              const Hdf5Options &options, std::string &error);
    ~Hdf5Writer();
    Hdf5Writer(const Hdf5Writer &) = delete;
    Hdf5Writer &operator=(const Hdf5Writer &) = delete;

    // Each returns false once something failed; Error() says what.
    bool Append(std::size_t device, const Sample *samples, std::size_t count);
    bool AddLoss(std::size_t device, const LossEvent &event);
    // A FIFO overflow before row `row`: marks the loss event of that row, or
    // adds one.
    bool MarkOverflow(std::size_t device, uint64_t row, uint32_t triggerBefore);
    // Writes what is buffered and makes it visible to readers.
    bool Flush();
    // The loss totals of a device, into its attributes (at the end).
    bool SetTotals(std::size_t device, const LossCounter &losses);
    // Flushes and closes the file; later calls fail.
    bool Close();

    std::string Error() const;
    uint64_t Rows(std::size_t device) const;
    const std::string &Path() const { return path_; }

    struct Table;

private:
    Hdf5Writer() = default;
    bool Fail(const std::string &what);
    bool WritePending(std::size_t device);
    bool FlushLocked();

    mutable std::mutex mutex_;
    std::string path_;
    std::string error_;
    int64_t file_ = -1;
    std::vector<std::unique_ptr<Table>> tables_;
    Hdf5Options options_;
    std::chrono::steady_clock::time_point lastFlush_;
    bool closed_ = false;
};

} // namespace tavo::recorder
