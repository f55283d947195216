/*
 * Writes the batches of the stream threads to one HDF5 file or to one CSV file per device, and
 * counts samples and losses for each device. Start opens the files, Add appends, and CloseLocked
 * writes the totals and closes them, whether Stop, a write error or a lost device ends the
 * recording. mutex_ guards the state the threads share; ended_ makes closing happen once and later
 * batches be ignored, while the counters, file names and first problem stay readable.
 */
#include "Recording.h"

#include "tavo_recorder/csv_sink.h"

namespace tavoscope {

namespace {

using namespace tavo::recorder;

// A single device keeps the path as it is; otherwise the index, counted from 0, goes before the
// extension. With two devices, index 1 of "run.csv" becomes "run-device1.csv". A dot before the
// last slash is no extension: "data.d/run" becomes "data.d/run-device1".
std::string CsvName(const std::string &path, std::size_t device, std::size_t devices)
{
    if (devices == 1)
        return path;
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string tag = "-device" + std::to_string(device);
    return hasExt ? path.substr(0, dot) + tag + path.substr(dot) : path + tag;
}

} // namespace

std::unique_ptr<Recording> Recording::Start(const std::string &path, RecordFormat format,
                                            const std::vector<Hdf5Device> &devices,
                                            std::string &error)
{
    std::unique_ptr<Recording> r(new Recording);
    r->path_ = path;
    r->losses_.resize(devices.size());
    r->lossEvents_.assign(devices.size(), 0);
    if (format == RecordFormat::Hdf5) {
        r->hdf5_ = Hdf5Writer::Create(path, devices, Hdf5Options{}, error);
        if (!r->hdf5_)
            return nullptr;
        r->files_.push_back(path);
        return r;
    }
    try {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const std::string name = CsvName(path, i, devices.size());
            auto sink = std::make_unique<CsvSink>(name);
            sink->begin(devices[i].info);
            r->csv_.push_back(std::move(sink));
            r->files_.push_back(name);
        }
    } catch (const SinkError &e) {
        error = e.what();
        // Destroying r finishes the CSV files opened before the one that failed.
        return nullptr;
    }
    return r;
}

Recording::~Recording()
{
    std::string ignored;
    Stop(ignored);
}

// The caller holds mutex_. Only the first problem is kept, as later ones may just follow from it.
void Recording::Fail(const std::string &why)
{
    if (problem_.empty())
        problem_ = why;
    CloseLocked();
}

void Recording::Add(std::size_t device, const Sample *samples, std::size_t n, bool overflowBefore,
                    const std::vector<BatchLoss> &losses)
{
    std::lock_guard lock(mutex_);
    if (ended_ || device >= losses_.size())
        return;
    LossCounter &counter = losses_[device];
    // Taken before the batch is counted: a loss at index 5 with 2048 samples already recorded gets
    // position 2053.
    const uint64_t base = counter.samples();
    // A loss before the first recorded sample happened before the recording.
    const bool first = base == 0;
    if (overflowBefore && !first)
        counter.overflow();
    for (std::size_t i = 0; i < n; ++i)
        counter.sample(samples[i].trigger);
    std::vector<LossEvent> events;
    for (const BatchLoss &l : losses)
        if (!(first && l.index == 0))
            events.push_back({base + l.index, l.lost, l.triggerBefore, l.triggerAfter,
                              static_cast<uint8_t>(l.overflow)});
    lossEvents_[device] += events.size();
    if (hdf5_) {
        bool ok = true;
        // Stops adding at the first failure, and Append is then skipped too.
        for (const LossEvent &e : events)
            ok = ok && hdf5_->AddLoss(device, e);
        if (!ok || !hdf5_->Append(device, samples, n))
            return Fail(hdf5_->Error());
        return;
    }
    try {
        csv_[device]->write(std::span<const Sample>(samples, n));
    } catch (const SinkError &e) {
        Fail(e.what());
    }
}

void Recording::DeviceLost(std::size_t device, const std::string &why)
{
    std::lock_guard lock(mutex_);
    if (ended_)
        return;
    Fail("device " + std::to_string(device + 1) + " was lost (" + why + ")");
}

void Recording::CloseLocked()
{
    if (ended_)
        return;
    ended_ = true;
    if (hdf5_) {
        // The totals have to go in while the file is still open.
        for (std::size_t i = 0; i < losses_.size(); ++i)
            hdf5_->SetTotals(i, losses_[i]);
        if (!hdf5_->Close() && problem_.empty())
            problem_ = hdf5_->Error();
    }
    for (std::size_t i = 0; i < csv_.size(); ++i) {
        // Each file has its own try, so one that fails does not keep the others from being
        // finished.
        try {
            csv_[i]->finish(losses_[i]);
        } catch (const SinkError &e) {
            if (problem_.empty())
                problem_ = e.what();
        }
    }
    csv_.clear();
}

// Can be called again after the recording has ended: nothing is closed twice, and the same problem
// is reported.
bool Recording::Stop(std::string &message)
{
    std::lock_guard lock(mutex_);
    CloseLocked();
    message = problem_;
    return problem_.empty();
}

bool Recording::Ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

std::string Recording::Problem() const
{
    std::lock_guard lock(mutex_);
    return problem_;
}

uint64_t Recording::Samples(std::size_t device) const
{
    std::lock_guard lock(mutex_);
    return device < losses_.size() ? losses_[device].samples() : 0;
}

uint64_t Recording::LossEvents(std::size_t device) const
{
    std::lock_guard lock(mutex_);
    return device < lossEvents_.size() ? lossEvents_[device] : 0;
}

std::vector<std::string> Recording::Files() const
{
    std::lock_guard lock(mutex_);
    return files_;
}

} // namespace tavoscope
