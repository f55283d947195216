/*
 * Connects to one device, sets up its trigger and runs a thread that moves FIFO entries into the
 * feed and, while one is attached, into a recording. Open must succeed before Start, which ends an
 * earlier run, prepares the device and launches Run. Run hands on each batch and polls the inputs
 * until Stop sets stop_ or a call shows the device is gone; ReportLost then marks the stream lost
 * and tells the feed, the recording and onLost. The recording pointer is shared between threads
 * under recordingMutex_, while stop_ and lost_ are atomic.
 */
#include "DeviceStream.h"

#include <tavolink.h>

#include "tavo_recorder/recorder.h"
#include "tavo_tools/result_text.h"

#include <array>
#include <chrono>
#include <cstring>
#include <vector>

namespace tavoscope {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kBatch = 2048;
// 4 s at 100 kHz: the window's paint or a slow disk never makes the
// library drop samples.
constexpr uint32_t kFifoBytes = 50u * 400000u;
constexpr auto kInputPoll = std::chrono::milliseconds(200);
constexpr int32_t kReadWaitMs = 20;

// Picks the results of an input poll that mean the device is gone; another failure only skips that
// update of the levels.
bool TransportError(uint32_t rc)
{
    return rc == Tavo_SendError || rc == Tavo_ReceiveError || rc == Tavo_ConnTimeout ||
           rc == Tavo_ConnReset || rc == Tavo_InvalidHandle;
}

double Seconds()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

} // namespace

const char *TriggerName(TriggerSource source)
{
    switch (source) {
    case TriggerSource::Timer:
        return "timer";
    case TriggerSource::External:
        return "external";
    case TriggerSource::Software:
        return "software";
    }
    return "?";
}

std::string ResultText(uint32_t rc)
{
    return tavo::tools::DescribeResult(rc);
}

DeviceStream::DeviceStream(std::string address, std::shared_ptr<DeviceFeed> feed)
    : address_(std::move(address)), feed_(std::move(feed))
{
    info_.info.device = address_;
}

DeviceStream::~DeviceStream()
{
    Stop();
    if (handle_ != 0)
        TavoClose(handle_);
}

// Leaves error untouched on success, so calls can be chained with || and the first failure
// supplies the text.
bool DeviceStream::Check(uint32_t rc, const char *what, std::string &error) const
{
    if (rc == 0)
        return true;
    error = address_ + ": " + what + " failed (" + ResultText(rc) + ")";
    return false;
}

bool DeviceStream::Open(std::string &error)
{
    uint32_t ip = 0;
    if (!Check(TavoGetHostIP(address_.c_str(), &ip), "looking up the address", error)) {
        error += "; check the address";
        return false;
    }
    char version[128] = "";
    if (!Check(TavoOpen(ip, &handle_, 2000, version, sizeof version), "connecting", error)) {
        error += "; check that the device is on and reachable";
        // A zero handle marks the stream as unconnected: Start refuses it and the destructor
        // closes nothing.
        handle_ = 0;
        return false;
    }
    return Check(layout_.load(handle_), "reading the layout of the samples", error);
}

bool DeviceStream::Start(const TriggerChoice &trigger, std::string &error)
{
    if (handle_ == 0)
        return Check(Tavo_InvalidHandle, "starting the stream", error);
    // Runs before trigger_ is overwritten, because Stop reads it to know which trigger to switch
    // off.
    Stop();
    trigger_ = trigger;
    // Whatever triggered before is switched off first: the device refuses
    // one trigger while the other runs.
    TavoEnableTimerTrigger(handle_, 0);
    TavoEnableExternalTrigger(handle_, 0);
    if (!Check(TavoSetFIFOSize(handle_, kFifoBytes), "setting the FIFO size", error))
        return false;
    // A software trigger enables nothing here; its samples are asked for through SoftwareTrigger.
    if (trigger.source == TriggerSource::Timer) {
        if (!Check(TavoSetTimerTriggerPeriod(handle_, trigger.periodUs), "setting the timer period",
                   error) ||
            !Check(TavoEnableTimerTrigger(handle_, 1), "starting the timer trigger", error))
            return false;
    } else if (trigger.source == TriggerSource::External) {
        if (!Check(TavoEnableExternalTrigger(handle_, 1), "switching the external trigger on",
                   error))
            return false;
    }
    if (!Check(tavo::recorder::DescribeRecording(handle_, address_, &info_.info),
               "reading the device's identity", error) ||
        !Check(TavoSelectMode(handle_, 1), "switching to soft-realtime mode", error)) {
        // streaming_ is still false, so a later Stop would not switch off the trigger enabled
        // above.
        TavoEnableTimerTrigger(handle_, 0);
        TavoEnableExternalTrigger(handle_, 0);
        return false;
    }
    streaming_ = true;
    info_.info.writer = std::string("tavoscope ") + TAVOSCOPE_VERSION;
    info_.triggerSource = TriggerName(trigger.source);
    if (trigger.source != TriggerSource::Timer)
        info_.info.triggerPeriod = 0;
    feed_->Reset();
    // Stop left this true; it must be cleared before the thread starts, or Run would return at
    // once.
    stop_ = false;
    thread_ = std::thread(&DeviceStream::Run, this);
    return true;
}

// Joins first, so the thread has finished with the handle before the mode changes; a lost device
// gets no further calls here. It must not run on the stream thread, onLost included, since a
// thread cannot join itself.
void DeviceStream::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (streaming_ && !lost_) {
        TavoSelectMode(handle_, 0);
        if (trigger_.source == TriggerSource::Timer)
            TavoEnableTimerTrigger(handle_, 0);
        if (trigger_.source == TriggerSource::External)
            TavoEnableExternalTrigger(handle_, 0);
    }
    streaming_ = false;
}

bool DeviceStream::SoftwareTrigger(std::string &error)
{
    return Check(TavoSoftwareTrigger(handle_, 0), "the software trigger", error);
}

// Run calls Add with this mutex held, so once this returns the thread no longer uses the recording
// that was replaced.
void DeviceStream::SetRecording(std::shared_ptr<Recording> recording, std::size_t index)
{
    std::lock_guard lock(recordingMutex_);
    recording_ = std::move(recording);
    recordingIndex_ = index;
}

void DeviceStream::ReportLost(const std::string &why)
{
    lost_ = true;
    feed_->SetProblem(why);
    {
        std::lock_guard lock(recordingMutex_);
        if (recording_)
            recording_->DeviceLost(recordingIndex_, address_ + ": " + why);
    }
    // Called outside the lock, so the callback can take recordingMutex_ through SetRecording.
    if (onLost)
        onLost(why);
}

void DeviceStream::Run()
{
    const int32_t entrySize = layout_.entrySize();
    std::vector<uint8_t> buffer(static_cast<std::size_t>(kBatch) * entrySize);
    std::vector<Sample> samples(kBatch);
    bool overflowBefore = false;
    auto nextPoll = Clock::now();
    while (!stop_) {
        uint32_t got = 0;
        const uint32_t rc = TavoReadFIFOData(handle_, buffer.data(), kBatch, &got, kReadWaitMs);
        if (rc != 0 && rc != Tavo_FIFOOverflow) {
            ReportLost("reading the samples failed (" + ResultText(rc) + ")");
            return;
        }
        for (uint32_t i = 0; i < got; ++i)
            samples[i] = layout_.decode(buffer.data() + static_cast<std::size_t>(i) * entrySize);
        if (got > 0) {
            const auto losses = feed_->Ingest(samples.data(), got, overflowBefore, Seconds());
            std::lock_guard lock(recordingMutex_);
            if (recording_)
                recording_->Add(recordingIndex_, samples.data(), got, overflowBefore, losses);
            // Cleared only after a batch with entries, so an overflow reported with an empty read
            // waits for the next samples. If a read brings 2048 entries and an overflow, this
            // batch is passed on without the new overflow and the next one with it.
            overflowBefore = false;
        }
        // The loss lies after the entries that came with the report.
        if (rc == Tavo_FIFOOverflow)
            overflowBefore = true;
        if (Clock::now() >= nextPoll) {
            nextPoll = Clock::now() + kInputPoll;
            uint8_t levels[16] = {};
            const uint32_t in = TavoReadInputs(handle_, levels);
            if (TransportError(in)) {
                ReportLost("the device does not answer (" + ResultText(in) + ")");
                return;
            }
            if (in == 0)
                feed_->SetInputs({levels[0] & 1, levels[1] & 1, levels[2] & 1, levels[3] & 1});
        }
    }
}

} // namespace tavoscope
