// Sixteen threads on one connection issue mixed commands while the stream
// runs and the data callback sends commands of its own. Every reply must
// reach the thread that asked (the echo of each thread's own bytes proves
// it), the counters on the wire must rise strictly, and nothing may
// deadlock: a deadline fails the test.
#include "reliability_support.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace reliability {
namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 1000;

struct Shared {
    int32_t handle = 0;
    int32_t axes[3] = {};
    std::atomic<int> callbacks{0};
    std::atomic<int> callbackFailures{0};
};

void OnData(int32_t handle, int32_t, void *context)
{
    auto *shared = static_cast<Shared *>(context);
    if (shared->callbacks++ % 4 != 0)
        return;
    uint32_t ticks = 0;
    uint8_t raw[8 * 50];
    uint32_t n = 0;
    if (TavoGetTimestampTicks(handle, &ticks) != 0)
        ++shared->callbackFailures;
    const uint32_t r = TavoReadFIFODataRaw(handle, raw, 8, &n, 0);
    if (r != 0 && r != Tavo_FIFOOverflow)
        ++shared->callbackFailures;
}

// One caller thread: a mix of plain commands, echoes, LCD and packaged
// reads and FIFO reads; returns the number of failures.
int Caller(Shared &s, int id)
{
    int failures = 0;
    uint8_t data[24];
    uint8_t echo[24];
    std::vector<uint8_t> buffer(64 * 56);
    for (int round = 0; round < kRounds; ++round) {
        uint32_t r = 0;
        switch ((round + id) % 6) {
        case 0: {
            uint16_t status = 0;
            int64_t position = 0;
            r = TavoGetPosition(s.axes[round % 3], &status, &position);
            break;
        }
        case 1: {
            for (size_t i = 0; i < sizeof data; ++i)
                data[i] = static_cast<uint8_t>(id * 31 + round + i);
            int32_t echoed = 0;
            r = TavoTestConnection(s.handle, data, echo, sizeof data, &echoed);
            if (r == 0 && (echoed != static_cast<int32_t>(sizeof data) ||
                           std::memcmp(data, echo, sizeof data) != 0))
                r = 1; // another thread's reply
            break;
        }
        case 2: {
            int32_t length = 0;
            r = TavoGet_LCD_Data(s.handle, buffer.data(), 100, &length);
            break;
        }
        case 3: {
            int32_t length = 0;
            r = TavoGet_ParameterList(s.handle, buffer.data(), static_cast<int32_t>(buffer.size()),
                                      &length);
            if (r == Tavo_BufferTooSmall || r == Tavo_NoData)
                r = 0;
            break;
        }
        case 4: {
            uint32_t n = 0;
            r = TavoReadFIFOData(s.handle, buffer.data(), 64, &n, 1);
            if (r == Tavo_FIFOOverflow)
                r = 0;
            break;
        }
        default: {
            uint32_t period = 0;
            r = TavoGetTimerTriggerPeriod(s.handle, &period);
        }
        }
        if (r != 0) {
            ++failures;
            ADD_FAILURE() << "thread " << id << " round " << round << ": " << std::hex << r;
        }
    }
    return failures;
}

TEST(Stress, SixteenThreadsOnOneStreamingConnection)
{
    tavosim::Emulator emu;
    tavosim::Faults paced;
    paced.streamRate = 2000;
    emu.setFaults(paced);
    Shared s;
    WithinDeadline(180s, [&] {
        s.handle = Open(emu, 3000);
        ASSERT_NE(s.handle, 0);
        uint32_t made = 0;
        ASSERT_EQ(TavoGetAxis(s.handle, s.axes, 3, &made), 0u);
        // Threshold 1: the callers drain the FIFO all the time, so it seldom
        // holds more than a few entries.
        ASSERT_EQ(TavoSetDataCallback(s.handle, &s, 1, 1, OnData), 0u);
        ASSERT_EQ(TavoSelectMode(s.handle, 1), 0u);
        std::vector<std::thread> threads;
        std::atomic<int> failures{0};
        for (int id = 0; id < kThreads; ++id)
            threads.emplace_back([&, id] { failures += Caller(s, id); });
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(failures.load(), 0);
        // On a small, busy machine the callers may all be done before the
        // first datagram is taken in: give the stream its own deadline.
        const auto streamDeadline = std::chrono::steady_clock::now() + 20s;
        while (s.callbacks.load() == 0 && std::chrono::steady_clock::now() < streamDeadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_GT(s.callbacks.load(), 0) << "the stream did not run";
        EXPECT_EQ(s.callbackFailures.load(), 0);
        EXPECT_EQ(TavoSelectMode(s.handle, 0), 0u);
        EXPECT_EQ(TavoClose(s.handle), 0u);
    });
    // One client; its request counters rise strictly (packaged reads use up
    // one counter per further package, so steps may be larger than one).
    const auto log = emu.device().requests();
    // Five of the six kinds of call in each thread send a command.
    ASSERT_GE(log.size(), static_cast<size_t>(kThreads * kRounds * 5 / 6));
    for (size_t i = 1; i < log.size(); ++i) {
        ASSERT_EQ(log[i].client, log[0].client);
        ASSERT_GT(log[i].frame.counter, log[i - 1].frame.counter) << "frame " << i;
    }
}

} // namespace
} // namespace reliability
