// A misbehaving stream: datagrams of the wrong size and from the wrong
// sender are dropped exactly, a flood overflows the FIFO and is reported
// once, and through all of it the commands of the connection still work.
#include "reliability_support.h"

#include <atomic>
#include <thread>
#include <vector>

namespace reliability {
namespace {

constexpr int32_t kRaw = 50;

// Reads raw entries until none arrives for `quiet`; returns their number.
uint32_t Drain(int32_t handle, std::chrono::milliseconds quiet, uint32_t *overflows = nullptr)
{
    std::vector<uint8_t> buffer(256 * kRaw);
    uint32_t total = 0;
    for (;;) {
        uint32_t n = 0;
        const uint32_t r = TavoReadFIFODataRaw(handle, buffer.data(), 256, &n,
                                               static_cast<int32_t>(quiet.count()));
        EXPECT_TRUE(r == 0 || r == Tavo_FIFOOverflow) << r;
        if (r == Tavo_FIFOOverflow && overflows != nullptr)
            ++*overflows;
        total += n;
        if (n == 0 && r == 0)
            return total;
    }
}

void StopStream(tavosim::Emulator &emu)
{
    emu.withModel([](tavosim::DeviceModel &m) { m.state.streaming = false; });
}

TEST(StreamFaults, WrongSizedAndForeignDatagramsAreDroppedExactly)
{
    tavosim::Emulator emu;
    tavosim::Faults faults;
    faults.streamRate = 2000;
    faults.wrongSizeEvery = 2;   // 49 bytes
    faults.wrongSenderEvery = 3; // from another loopback address
    emu.setFaults(faults);
    WithinDeadline(60s, [&] {
        const int32_t handle = Open(emu);
        ASSERT_NE(handle, 0);
        ASSERT_EQ(TavoSelectMode(handle, 1), 0u);
        ASSERT_TRUE(emu.waitForDatagrams(600, 10s));
        StopStream(emu);
        const uint32_t read = Drain(handle, 300ms);
        // Datagram n is wrong-sized when n % 2 == 0, else foreign when n % 3 == 0.
        const uint64_t sent = emu.datagramsSent();
        const uint64_t good = sent - sent / 2 - sent / 3 + sent / 6;
        EXPECT_EQ(read, good) << "of " << sent << " sent";
        EXPECT_EQ(TavoSelectMode(handle, 0), 0u);
        EXPECT_EQ(TavoClose(handle), 0u);
    });
}

// The emulator opens its sending socket with the first stream and keeps it:
// one stream first, so that only the library's resources are counted.
void WarmUp(tavosim::Emulator &emu)
{
    tavosim::Faults paced;
    paced.streamRate = 1000;
    emu.setFaults(paced);
    const int32_t handle = Open(emu);
    ASSERT_EQ(TavoSelectMode(handle, 1), 0u);
    ASSERT_TRUE(emu.waitForDatagrams(1, 5s));
    ASSERT_EQ(TavoSelectMode(handle, 0), 0u);
    ASSERT_EQ(TavoClose(handle), 0u);
    ASSERT_TRUE(emu.device().waitForDisconnect(5s));
}

TEST(StreamFaults, FloodOverflowsTheFifoWhileCommandsGoOn)
{
    tavosim::Emulator emu;
    WarmUp(emu);
    const Resources base = Resources::Now();
    WithinDeadline(60s, [&] {
        const int32_t handle = Open(emu);
        ASSERT_NE(handle, 0);
        int32_t axis = 0;
        uint32_t made = 0;
        ASSERT_EQ(TavoGetAxis(handle, &axis, 1, &made), 0u);
        ASSERT_EQ(TavoSetFIFOSize(handle, 2000), 0u); // 39 entries
        tavosim::Faults flood;
        flood.streamRate = 20000; // bounded: stopped after 0.5 s
        emu.setFaults(flood);
        ASSERT_EQ(TavoSelectMode(handle, 1), 0u);
        const auto start = Clock::now();
        int commands = 0;
        while (Clock::now() - start < 500ms) {
            uint16_t status = 0;
            int64_t position = 0;
            const auto [r, ms] = Timed([&] { return TavoGetPosition(axis, &status, &position); });
            EXPECT_EQ(r, 0u);
            EXPECT_LT(ms, 1000);
            ++commands;
        }
        StopStream(emu);
        EXPECT_GT(emu.datagramsSent(), 1000u) << "the flood did not flood";
        // The socket's buffer still holds datagrams when the stream stops, so
        // the FIFO may overflow again while it is drained; every loss is
        // reported, and after the last report the reads go on normally.
        uint32_t overflows = 0;
        Drain(handle, 300ms, &overflows);
        EXPECT_GE(overflows, 1u);
        EXPECT_GT(commands, 10);
        EXPECT_EQ(Drain(handle, 100ms), 0u);
        const auto [off, offMs] = Timed([&] { return TavoSelectMode(handle, 0); });
        EXPECT_EQ(off, 0u);
        EXPECT_LT(offMs, 2000);
        EXPECT_EQ(TavoClose(handle), 0u);
    });
    // The receiver thread, its wake-up event and the UDP socket are gone.
    EXPECT_TRUE(BackTo(base));
}

} // namespace
} // namespace reliability
