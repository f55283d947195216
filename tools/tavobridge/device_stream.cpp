// DeviceLink, the sample stream: switching it on, reading the library's
// FIFO into batches and the bounded queue towards the broker.
#include <algorithm>
#include <cstring>

#include <tavolink.h>

#include "device_link.h"
#include "library.h"
#include "log.h"

namespace tavobridge {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Copies the bytes because a field may lie at an address that is not aligned for T.
template <class T>
T Read(const uint8_t *entry, int32_t offset)
{
    T v;
    std::memcpy(&v, entry + offset, sizeof v);
    return v;
}

} // namespace

// Each step runs only while rc is 0, and step names the one that failed. A failure sets lost_, so
// Open() gives up and Run() tries again later.
void DeviceLink::StartStream()
{
    const StreamConfig &s = device_.stream;
    uint32_t rc = TavoSizeOfFIFOEntry(handle_, &entrySize_);
    void *at = nullptr;
    // Asked with a null entry, the library returns a pointer that equals the field's offset:
    // address 16 means 16 bytes into an entry.
    rc = rc ? rc : TavoGetDataFieldPtr(handle_, nullptr, 0, 1, &at, &trigger_.size);
    trigger_.offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(at));
    for (uint32_t axis = 0; axis < 3 && rc == 0; ++axis)
        for (uint32_t f = 0; f < 4 && rc == 0; ++f) {
            // The four fields of an axis are stored in the order ReadStream() decodes them:
            // status, position, timestamp, analogue.
            rc = TavoGetDataFieldPtr(handle_, nullptr, axis + 1, 1000 + f, &at,
                                     &fields_[axis][f].size);
            fields_[axis][f].offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(at));
        }
    // Room for two seconds of samples in the library's FIFO.
    const double rate = s.trigger == Trigger::Timer ? 1e6 / s.periodUs : 10000.0;
    // Counts 64 bytes per sample: a period of 100 us gives 10000 samples a second and 1280000
    // bytes. Without a timer that same rate is assumed. The limits are 2000 bytes and 64 MiB.
    const double bytes = std::clamp(rate * 2.0 * 64.0, 2000.0, 64.0 * 1024 * 1024);
    rc = rc ? rc : TavoSetFIFOSize(handle_, static_cast<uint32_t>(bytes));
    const char *step = "setting up the stream";
    if (rc == 0 && s.trigger == Trigger::Timer) {
        uint32_t ticks = 0;
        TavoGetTimerTriggerTicks(handle_, &ticks);
        step = "setting the timer trigger period";
        // The device takes the period in ticks: 100 us at 50 ticks each is 5000. The maximum keeps
        // the period from becoming 0 when no tick count was returned.
        rc = TavoSetTimerTriggerPeriod(handle_, s.periodUs * std::max<uint32_t>(ticks, 1));
        if (rc == 0) {
            step = "starting the timer trigger";
            rc = TavoEnableTimerTrigger(handle_, 1);
        }
    } else if (rc == 0 && s.trigger == Trigger::External) {
        step = "switching the external trigger on";
        rc = TavoEnableExternalTrigger(handle_, 1);
    }
    // The library calls back once a whole batch waits in its FIFO; smaller
    // batches are read at the latest a quarter of batch_ms after they began.
    if (rc == 0) {
        step = "setting the data callback";
        rc = TavoSetDataCallback(handle_, this, 1, static_cast<int32_t>(s.batchMax),
                                 &DeviceLink::OnData);
    }
    if (rc == 0) {
        step = "switching to soft-realtime mode";
        // Switched last, when the FIFO, trigger and callback are ready for the first samples.
        rc = TavoSelectMode(handle_, 1);
    }
    if (rc != 0) {
        lossReason_ = std::string(step) + " failed: " + DescribeCode(rc);
        if (rc == Tavo_AccNotAllowed)
            lossReason_ += " (another client holds the device's master role)";
        lost_ = true;
        return;
    }
    // Holds a whole batch of entries, the most that ReadStream() ever asks for.
    fifo_.assign(static_cast<std::size_t>(s.batchMax) * entrySize_, 0);
    batch_.clear();
    batch_.reserve(s.batchMax);
    streaming_ = true;
}

// Fills batch_ up to batchMax and leaves sending to the caller. With a maximum of 256 and 200
// samples held it asks for 56, so a batch never grows beyond its limit.
void DeviceLink::ReadStream(int waitMs)
{
    const StreamConfig &s = device_.stream;
    const uint32_t want = s.batchMax - static_cast<uint32_t>(batch_.size());
    uint32_t got = 0;
    const uint32_t rc = TavoReadFIFOData(handle_, fifo_.data(), want, &got, waitMs);
    // An overflow is no link error: the loss is counted and published, and the samples that did
    // arrive are still decoded below.
    if (rc == Tavo_FIFOOverflow) {
        batchLoss_ = true;
        ++state_.deviceLosses;
        LogWarning("device " + device_.name +
                   ": samples were lost before they reached the bridge "
                   "(the library's FIFO overflowed); the next batch has the loss flag");
        PublishState();
    } else if (rc != 0) {
        Failed(rc, "reading the samples");
        return;
    }
    for (uint32_t i = 0; i < got; ++i) {
        const uint8_t *e = fifo_.data() + static_cast<std::size_t>(i) * entrySize_;
        Sample sample;
        sample.trigger = Read<uint16_t>(e, trigger_.offset);
        for (int a = 0; a < 3; ++a) {
            Sample::Axis &x = sample.axes[a];
            x.status = Read<uint16_t>(e, fields_[a][0].offset);
            x.position = Read<int64_t>(e, fields_[a][1].offset);
            x.timestamp = Read<uint32_t>(e, fields_[a][2].offset);
            x.analogue = Read<uint32_t>(e, fields_[a][3].offset);
        }
        // The deadline runs from the first sample of a batch; later ones do not extend it, so a
        // slow stream is still sent in time.
        if (batch_.empty())
            batchDeadline_ = Clock::now() + milliseconds(s.batchMs);
        batch_.push_back(sample);
    }
}

// Encodes the batch and sends it, queues it or drops it. The number is taken before that is
// decided, so a dropped batch shows as a gap in the sequence.
void DeviceLink::FlushBatch()
{
    // Returning here keeps batchLoss_ set, so the flag reaches the next batch that has samples.
    if (batch_.empty())
        return;
    const uint64_t seq = NextSeq("samples");
    const std::size_t n = batch_.size();
    std::string payload = device_.stream.format == SampleFormat::Json
                              ? EncodeBatchJson(seq, batch_, batchLoss_)
                              : EncodeBatchBinary(seq, batch_, batchLoss_);
    batch_.clear();
    batchLoss_ = false;
    // Older batches go first; the new one may go straight out only if none is left, which keeps
    // the order.
    PumpQueue();
    // Straight out when nothing waits before it (so a queue of 0 means: no queue).
    if (queue_.empty() && mqtt_->Ready() &&
        mqtt_->Publish(Topic("samples"), payload, config_.broker.qos, false, seq))
        return;
    // The limit counts samples, not batches, and the new batch is the one dropped: with a limit of
    // 1000 and 900 queued, a batch of 200 is lost and the 900 stay.
    if (queued_ + n > device_.stream.queueSamples) {
        state_.droppedSamples += n;
        if (!dropping_)
            LogWarning(
                "device " + device_.name + ": the sample queue is full (" +
                std::to_string(device_.stream.queueSamples) +
                " samples) while the broker is away; further samples are dropped and counted");
        dropping_ = true;
        return;
    }
    queued_ += n;
    queue_.push_back(Batch{seq, n, std::move(payload)});
}

// Called from both the serving and the waiting loop, so the queue drains whether or not the device
// is there.
void DeviceLink::PumpQueue()
{
    const bool wasDropping = dropping_;
    while (!queue_.empty() && mqtt_->Ready()) {
        Batch &b = queue_.front();
        // A batch leaves the queue only after the client has accepted it; otherwise it stays in
        // front for the next call.
        if (!mqtt_->Publish(Topic("samples"), b.payload, config_.broker.qos, false, b.seq))
            break;
        queued_ -= b.samples;
        queue_.pop_front();
    }
    // The outage ends once the queue is at most half full, so one freed place does not bring a new
    // pair of log lines. A limit of 1000 needs 500 or fewer; the added 1 lets a limit of 0 pass
    // with an empty queue.
    if (wasDropping && queued_ < device_.stream.queueSamples / 2 + 1 && mqtt_->Connected()) {
        dropping_ = false;
        LogNotice("device " + device_.name + ": the broker is back; " +
                  std::to_string(state_.droppedSamples) + " samples dropped in all");
        PublishState();
    }
}

} // namespace tavobridge
