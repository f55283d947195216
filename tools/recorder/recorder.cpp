/*
 * Switches a device's timer trigger and streaming mode, and turns its FIFO entries into decoded
 * samples. Recorder::open() must succeed before read(), because it loads the layout and sizes the
 * buffer that read() decodes from. Each batch goes through the loss counter first, then to the
 * sink and the caller's vector where these are given.
 */
#include "tavo_recorder/recorder.h"

#include <tavolink.h>

namespace tavo::recorder {

namespace {
constexpr uint32_t kMaxBatch = 1024;
}

// Each flag is set only after its call succeeded, so stop() undoes just what was done. If the mode
// switch fails, the timer trigger stays on until stop() is called.
uint32_t StreamSwitch::start(uint32_t periodUs, const char **what)
{
    if (uint32_t rc = TavoSetTimerTriggerPeriod(handle_, periodUs)) {
        *what = "setting the sample period";
        return rc;
    }
    if (uint32_t rc = TavoEnableTimerTrigger(handle_, 1)) {
        *what = "starting the timer trigger";
        return rc;
    }
    trigger_ = true;
    if (uint32_t rc = TavoSelectMode(handle_, 1)) {
        *what = "switching to soft-realtime mode";
        return rc;
    }
    streaming_ = true;
    return 0;
}

void StreamSwitch::stop()
{
    if (streaming_)
        TavoSelectMode(handle_, 0);
    if (trigger_)
        TavoEnableTimerTrigger(handle_, 0);
    streaming_ = trigger_ = false;
}

uint32_t DescribeRecording(int32_t handle, const std::string &device, RecordingInfo *info)
{
    char serial[64] = "", firmware[64] = "";
    info->device = device;
    info->start = std::chrono::system_clock::now();
    if (uint32_t rc = TavoGetSerialNumber(handle, serial, sizeof serial))
        return rc;
    if (uint32_t rc = TavoGetVersion(handle, firmware, sizeof firmware))
        return rc;
    if (uint32_t rc = TavoGetInterfaceVersion(handle, &info->interfaceVersion))
        return rc;
    if (uint32_t rc = TavoGetTimerTriggerPeriod(handle, &info->triggerPeriod))
        return rc;
    info->serial = serial;
    info->firmware = firmware;
    return 0;
}

uint32_t Recorder::open()
{
    if (uint32_t rc = layout_.load(handle_))
        return rc;
    // The size depends on the layout, so load() comes first. Entries of 64 bytes, for example,
    // would need 1024 * 64 = 65536 bytes.
    buffer_.assign(
        static_cast<std::size_t>(kMaxBatch) * static_cast<std::size_t>(layout_.entrySize()), 0);
    return 0;
}

uint32_t Recorder::read(uint32_t max, int32_t waitMs, uint32_t *got, std::vector<Sample> *out)
{
    *got = 0;
    if (buffer_.empty())
        return Tavo_InvalidHandle; // open() was not called or failed
    const uint32_t want = max < kMaxBatch ? max : kMaxBatch;
    uint32_t n = 0;
    const uint32_t rc = TavoReadFIFOData(handle_, buffer_.data(), want, &n, waitMs);
    // An overflow still goes on to decoding and makes read() return 0; it shows only in losses_.
    // Other codes return at once with *got at 0.
    if (rc != 0 && rc != Tavo_FIFOOverflow)
        return rc;
    if (n > want)
        n = want;
    batch_.clear();
    for (uint32_t i = 0; i < n; ++i) {
        batch_.push_back(
            layout_.decode(buffer_.data() + static_cast<std::size_t>(i) * layout_.entrySize()));
        losses_.sample(batch_.back().trigger);
    }
    // The entries before the loss came with the report; the loss lies behind them.
    if (rc == Tavo_FIFOOverflow)
        losses_.overflow();
    if (sink_ != nullptr && n > 0)
        sink_->write(batch_);
    if (out != nullptr)
        out->insert(out->end(), batch_.begin(), batch_.end());
    *got = n;
    return 0;
}

} // namespace tavo::recorder
