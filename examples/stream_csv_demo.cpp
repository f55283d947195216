// stream_csv_demo: streams samples from the device into a CSV file.
//
//   stream_csv_demo [DEVICE] [FILE] [COUNT] [RATE]
//     DEVICE host name or address (default 127.0.0.1); FILE the CSV file
//     ("-" or none: standard output); COUNT samples (default 20); RATE
//     samples a second (default 100).
//
// The device's timer trigger takes a sample every 1/RATE s and sends each
// one as a datagram; the library's receiver thread stores them in the FIFO
// and calls our callback when at least kBatch have arrived. The callback
// runs on that thread, so it only wakes the main thread, which reads the
// FIFO. Field offsets come from the library (TavoGetDataFieldPtr), so the
// program does not depend on the layout of an entry.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "example_error.h"

namespace {

constexpr int32_t kBatch = 10;
constexpr uint32_t kGlobalGroup = 0, kTriggerField = 1;
constexpr uint32_t kStatusField = 1000, kPositionField = 1001, kTimestampField = 1002,
                   kAnalogueField = 1003;

struct Wakeup {
    std::mutex mutex;
    std::condition_variable cv;
    int32_t waiting = 0;
};

void OnData(int32_t /*handle*/, int32_t entries, void *context)
{
    auto *w = static_cast<Wakeup *>(context);
    {
        std::lock_guard lock(w->mutex);
        w->waiting = entries;
    }
    w->cv.notify_one();
}

int Fail(const char *what, uint32_t code)
{
    return example_fail("stream_csv_demo", what, code);
}

// Reads a field of a converted entry by the library's offset and size.
template <typename T>
T Field(int32_t handle, uint8_t *entry, uint32_t group, uint32_t id)
{
    void *at = nullptr;
    int32_t size = 0;
    T value{};
    if (TavoGetDataFieldPtr(handle, entry, group, id, &at, &size) == 0 && size == sizeof value)
        std::memcpy(&value, at, sizeof value);
    return value;
}

// Switches the stream on for the lifetime of the object and always off again.
class Streaming {
public:
    Streaming(int32_t handle, uint32_t periodUs) : handle_(handle)
    {
        if ((rc = TavoSetTimerTriggerPeriod(handle, periodUs)) != 0) {
            what = "setting the sample period";
            return;
        }
        if ((rc = TavoEnableTimerTrigger(handle, 1)) != 0) {
            what = "starting the timer trigger";
            return;
        }
        trigger_ = true;
        if ((rc = TavoSelectMode(handle, 1)) != 0) {
            what = "switching to soft-realtime mode";
            return;
        }
        on_ = true;
    }
    ~Streaming()
    {
        if (on_)
            TavoSelectMode(handle_, 0);
        if (trigger_)
            TavoEnableTimerTrigger(handle_, 0);
    }
    uint32_t rc = 0;
    const char *what = "";

private:
    int32_t handle_;
    bool trigger_ = false, on_ = false;
};

int Run(int32_t handle, std::FILE *out, long count, double rate)
{
    Wakeup wakeup;
    uint32_t rc = TavoSetDataCallback(handle, &wakeup, 1, kBatch, OnData);
    if (rc != 0)
        return Fail("setting the data callback", rc);
    int32_t entrySize = 0;
    TavoSizeOfFIFOEntry(handle, &entrySize);

    Streaming streaming(handle, static_cast<uint32_t>(1e6 / rate + 0.5));
    if (streaming.rc != 0)
        return Fail(streaming.what, streaming.rc);

    // The columns of every recording of this system (tavoctl stream, the Python
    // binding's samples): the trigger counter, then per axis the status word,
    // position (counts), timestamp (ticks) and analogue signals (A low, B high).
    std::fprintf(out, "trigger");
    for (int axis = 0; axis < 3; ++axis)
        std::fprintf(out, ",status%d,position%d,timestamp%d,analogue%d", axis, axis, axis, axis);
    std::fprintf(out, "\n");

    std::vector<uint8_t> buffer(static_cast<std::size_t>(kBatch) * 4 * entrySize);
    const auto patience =
        std::chrono::milliseconds(2000) + std::chrono::milliseconds(long(kBatch * 1000 / rate));
    long written = 0;
    while (written < count) {
        {
            std::unique_lock lock(wakeup.mutex);
            if (!wakeup.cv.wait_for(lock, patience, [&] { return wakeup.waiting > 0; })) {
                std::fprintf(
                    stderr,
                    "stream_csv_demo: no samples arrived for %lld ms; is the device streaming?\n",
                    static_cast<long long>(patience.count()));
                return 1;
            }
            wakeup.waiting = 0;
        }
        uint32_t got = 0;
        rc = TavoReadFIFOData(handle, buffer.data(), kBatch * 4, &got, 0);
        if (rc == Tavo_FIFOOverflow)
            std::fprintf(stderr, "stream_csv_demo: samples were lost (FIFO full)\n");
        else if (rc != 0)
            return Fail("reading the FIFO", rc);
        for (uint32_t i = 0; i < got && written < count; ++i, ++written) {
            uint8_t *entry = buffer.data() + static_cast<std::size_t>(i) * entrySize;
            std::fprintf(out, "%u", Field<uint16_t>(handle, entry, kGlobalGroup, kTriggerField));
            for (uint32_t group = 1; group <= 3; ++group)
                std::fprintf(
                    out, ",%u,%lld,%u,%u", Field<uint16_t>(handle, entry, group, kStatusField),
                    static_cast<long long>(Field<int64_t>(handle, entry, group, kPositionField)),
                    Field<uint32_t>(handle, entry, group, kTimestampField),
                    Field<uint32_t>(handle, entry, group, kAnalogueField));
            std::fprintf(out, "\n");
        }
    }
    TavoSetDataCallback(handle, nullptr, 0, 0, nullptr);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *device = argc > 1 ? argv[1] : "127.0.0.1";
    const std::string file = argc > 2 ? argv[2] : "-";
    const long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 20;
    const double rate = argc > 4 ? std::strtod(argv[4], nullptr) : 100.0;
    if (count <= 0 || !(rate >= 1.0 && rate <= 10000.0)) {
        std::fprintf(stderr,
                     "stream_csv_demo: COUNT must be positive and RATE between 1 and 10000\n");
        return 2;
    }
    uint32_t address = 0;
    int32_t handle = 0;
    uint32_t rc = TavoGetHostIP(device, &address);
    if (rc != 0)
        return Fail("looking up the device", rc);
    if ((rc = TavoOpen(address, &handle, 0, nullptr, 0)) != 0)
        return Fail("connecting to the device", rc);

    std::FILE *out = file == "-" ? stdout : std::fopen(file.c_str(), "w");
    int result = 1;
    if (out == nullptr) {
        std::fprintf(stderr, "stream_csv_demo: cannot write %s: %s\n", file.c_str(),
                     std::strerror(errno));
    } else {
        result = Run(handle, out, count, rate);
        if (out != stdout && std::fclose(out) != 0)
            result = 1;
    }
    TavoClose(handle);
    return result;
}
