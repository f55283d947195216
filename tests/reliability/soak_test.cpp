// Soak: many commands on several connections, reopened now and then, while
// one connection streams samples. At the end the process holds the same
// descriptors and threads as before and its memory has not grown; under
// the asan preset LeakSanitizer checks every allocation at exit.
//
// The short run is part of every test run; scripts/soak.sh runs the long
// one (a million commands, ten million samples) through
// TAVO_SOAK_COMMANDS and TAVO_SOAK_SAMPLES.
#include "reliability_support.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace reliability {
namespace {

constexpr int kConnections = 4;

// Under a sanitizer the resident memory says nothing (freed blocks sit in
// quarantine, shadow memory grows): LeakSanitizer checks there instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr uint64_t kReopenEvery = 10000;

uint64_t Setting(const char *name, uint64_t fallback)
{
    const char *value = std::getenv(name);
    return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

// `count` commands on a connection of its own, reopened every kReopenEvery.
void Commands(const tavosim::Emulator &emu, uint64_t count, std::atomic<uint64_t> &failures)
{
    int32_t handle = 0;
    int32_t axis = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (i % kReopenEvery == 0) {
            if (handle != 0 && TavoClose(handle) != 0)
                ++failures;
            handle = Open(emu, 3000);
            uint32_t made = 0;
            if (handle == 0 || TavoGetAxis(handle, &axis, 1, &made) != 0) {
                ++failures;
                return;
            }
        }
        uint32_t r = 0;
        if (i % 3 == 0) {
            uint16_t status = 0;
            int64_t position = 0;
            r = TavoGetPosition(axis, &status, &position);
        } else if (i % 3 == 1) {
            const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            uint8_t echo[8];
            int32_t echoed = 0;
            r = TavoTestConnection(handle, data, echo, 8, &echoed);
        } else {
            uint32_t version = 0;
            r = TavoGetInterfaceVersion(handle, &version);
        }
        if (r != 0)
            ++failures;
    }
    if (TavoClose(handle) != 0)
        ++failures;
}

// Streams until the emulator has sent `samples` datagrams; returns the
// number read.
uint64_t Stream(tavosim::Emulator &emu, uint64_t samples, std::atomic<uint64_t> &failures)
{
    const int32_t handle = Open(emu, 3000);
    if (handle == 0 || TavoSelectMode(handle, 1) != 0) {
        ++failures;
        return 0;
    }
    std::vector<uint8_t> buffer(1024 * 56);
    uint64_t read = 0;
    while (emu.datagramsSent() < samples) {
        uint32_t n = 0;
        const uint32_t r = TavoReadFIFOData(handle, buffer.data(), 1024, &n, 100);
        if (r != 0 && r != Tavo_FIFOOverflow)
            ++failures;
        read += n;
    }
    if (TavoSelectMode(handle, 0) != 0 || TavoClose(handle) != 0)
        ++failures;
    return read;
}

TEST(Soak, CommandsAndSamplesLeaveNothingBehind)
{
    const uint64_t commands = Setting("TAVO_SOAK_COMMANDS", 40000);
    const uint64_t samples = Setting("TAVO_SOAK_SAMPLES", 200000);
    tavosim::Emulator emu;
    tavosim::Faults paced;
    paced.streamRate = 50000;
    emu.setFaults(paced);
    emu.device().setLogLimit(1000);
    std::atomic<uint64_t> failures{0};
    // A first round, so that the emulator's own sockets and the allocator's
    // pools exist before the counting starts.
    Commands(emu, 1000, failures);
    Stream(emu, 1000, failures);
    ASSERT_TRUE(emu.device().waitForDisconnect(5s));
    const Resources base = Resources::Now();

    uint64_t read = 0;
    const auto start = Clock::now();
    WithinDeadline(std::chrono::seconds(120 + commands / 2000 + samples / 10000), [&] {
        std::vector<std::thread> threads;
        for (int c = 0; c < kConnections; ++c)
            threads.emplace_back([&] { Commands(emu, commands / kConnections, failures); });
        read = Stream(emu, samples + emu.datagramsSent(), failures);
        for (auto &t : threads)
            t.join();
    });
    const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("soak: %llu commands, %llu samples read in %.1f s\n",
                static_cast<unsigned long long>(commands), static_cast<unsigned long long>(read),
                seconds);
    EXPECT_EQ(failures.load(), 0u);
    EXPECT_GE(read, samples / 2) << "the stream was mostly lost";
    EXPECT_TRUE(emu.device().waitForDisconnect(5s));
    EXPECT_TRUE(BackTo(base));
    // Everything the library allocates per command, connection or stream is
    // freed again: the resident memory stays where it was, give or take the
    // allocator's slack.
    if (!kSanitized) {
        EXPECT_LT(Resources::Now().ResidentKb - base.ResidentKb, 16 * 1024);
    }
}

} // namespace
} // namespace reliability
