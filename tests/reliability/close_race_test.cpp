// TavoClose on a handle while other threads are inside calls on it: each
// racing call either completes or answers Tavo_InvalidHandle, once it has
// answered that every later call does too, nothing touches a freed record
// (AddressSanitizer and ThreadSanitizer watch these runs), and every
// descriptor and thread comes back.
#include "reliability_support.h"

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace reliability {
namespace {

constexpr int kRounds = 25;
constexpr int kRacers = 4;

struct Handles {
    int32_t Connection;
    int32_t Axis;
};

struct RaceCase {
    const char *name;
    // Run once before the racers start.
    std::function<void(const Handles &)> prepare;
    // One call of racer `racer`, its `n`-th.
    std::function<uint32_t(const Handles &, int racer, int n)> call;
};

uint32_t CommandCall(const Handles &h, int racer, int n)
{
    if ((racer + n) % 2 == 0) {
        uint32_t version = 0;
        return TavoGetInterfaceVersion(h.Connection, &version);
    }
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(racer)};
    uint8_t echo[8] = {};
    int32_t echoed = 0;
    return TavoTestConnection(h.Connection, data, echo, 8, &echoed);
}

uint32_t AxisCall(const Handles &h, int, int)
{
    uint16_t status = 0;
    int64_t position = 0;
    return TavoGetPosition(h.Axis, &status, &position);
}

uint32_t StatusCall(const Handles &h, int racer, int n)
{
    int32_t value = 0;
    switch ((racer + n) % 3) {
    case 0:
        return TavoGetConnectionStatus(h.Connection, &value);
    case 1:
        return TavoFIFOEntryCount(h.Connection, &value);
    default:
        return TavoSizeOfFIFOEntry(h.Connection, &value);
    }
}

// Reads that wait: without a stream each one would wait its whole time-out
// of 5 s, so a round that ends in time shows that a close ends the wait.
uint32_t WaitingFifoRead(const Handles &h, int, int)
{
    uint8_t entries[4 * 64];
    uint32_t count = 0;
    return TavoReadFIFODataRaw(h.Connection, entries, 4, &count, 5000);
}

uint32_t StreamingFifoRead(const Handles &h, int, int)
{
    uint8_t entries[16 * 64];
    uint32_t count = 0;
    return TavoReadFIFOData(h.Connection, entries, 16, &count, 20);
}

// One racer switches the stream on and off (two that switch against each
// other could be refused the master role in between), the others read the
// FIFO and send commands meanwhile.
uint32_t ModeSwitch(const Handles &h, int racer, int n)
{
    if (racer == 0)
        return TavoSelectMode(h.Connection, static_cast<uint32_t>(1 - n % 2));
    return n % 2 == 0 ? StreamingFifoRead(h, racer, n) : CommandCall(h, racer, n);
}

void StreamOn(const Handles &h)
{
    EXPECT_EQ(TavoSelectMode(h.Connection, 1), 0u);
}

const RaceCase kCases[] = {
    {"CommandCalls", nullptr, CommandCall},
    {"AxisCalls", nullptr, AxisCall},
    {"StatusCalls", StreamOn, StatusCall},
    {"WaitingFifoReads", nullptr, WaitingFifoRead},
    {"StreamingFifoReads", StreamOn, StreamingFifoRead},
    {"StreamingOnOff", nullptr, ModeSwitch},
};

class CloseRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(CloseRace, RacingCallsCompleteOrAnswerInvalidHandle)
{
    const RaceCase &c = GetParam();
    tavosim::Emulator emu;
    const Resources base = Resources::Now();
    WithinDeadline(60s, [&] {
        for (int round = 0; round < kRounds; ++round) {
            Handles h{Open(emu, 2000), 0};
            ASSERT_NE(h.Connection, 0);
            uint32_t made = 0;
            ASSERT_EQ(TavoGetAxis(h.Connection, &h.Axis, 1, &made), 0u);
            if (c.prepare)
                c.prepare(h);
            std::atomic<int> calls{0};
            std::atomic<bool> closed{false};
            std::vector<std::set<uint32_t>> results(kRacers);
            std::vector<std::string> faults(kRacers);
            std::vector<std::thread> racers;
            for (int r = 0; r < kRacers; ++r) {
                racers.emplace_back([&, r] {
                    // Calls until one that began after the close had returned.
                    bool refused = false;
                    for (int n = 0;; ++n) {
                        const bool after = closed.load();
                        calls.fetch_add(1);
                        const uint32_t result = c.call(h, r, n);
                        results[r].insert(result);
                        if (result != Tavo_InvalidHandle && (refused || after)) {
                            faults[r] =
                                "result " + std::to_string(result) +
                                (refused ? " after Tavo_InvalidHandle" : " after the close");
                            return;
                        }
                        refused = refused || result == Tavo_InvalidHandle;
                        if (after)
                            return;
                    }
                });
            }
            // The close comes once the racers have begun their calls.
            for (const auto until = Clock::now() + 10s; calls.load() < kRacers;) {
                ASSERT_LT(Clock::now(), until) << "the racers do not get going";
                std::this_thread::yield();
            }
            EXPECT_EQ(TavoClose(h.Connection), 0u);
            closed = true;
            for (auto &t : racers)
                t.join();
            for (int r = 0; r < kRacers; ++r) {
                EXPECT_EQ(faults[r], "") << "racer " << r << " in round " << round;
                for (uint32_t result : results[r])
                    EXPECT_TRUE(result == 0 || result == Tavo_InvalidHandle)
                        << "racer " << r << " in round " << round << ": result " << result;
            }
        }
    });
    EXPECT_TRUE(BackTo(base));
}

INSTANTIATE_TEST_SUITE_P(Calls, CloseRace, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
