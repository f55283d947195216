// A misbehaving device, made by the emulator's fault switches: every fault
// gives its result within the connection's time-out plus a margin, leaves
// the link usable where it can be, and leaves no descriptor or thread
// behind once the connection is closed.
#include "reliability_support.h"
#include "tavosim/commands.h"

#include <vector>

namespace cmd = tavosim::cmd;

namespace reliability {
namespace {

constexpr int32_t kTimeoutMs = 300;
// Generous: a correctness bound, not a speed goal.
constexpr long long kMarginMs = 1500;

uint32_t GetPosition(int32_t axis, int64_t *position = nullptr)
{
    uint16_t status = 0;
    int64_t p = 0;
    const uint32_t r = TavoGetPosition(axis, &status, &p);
    if (position != nullptr)
        *position = p;
    return r;
}

int32_t FirstAxis(int32_t connection)
{
    int32_t axis = 0;
    uint32_t made = 0;
    EXPECT_EQ(TavoGetAxis(connection, &axis, 1, &made), 0u);
    return axis;
}

struct FaultCase {
    const char *name;
    tavosim::Faults faults;
    uint32_t result; // of the GetPosition that meets the fault
    int32_t status;  // link status after it
    bool usable;     // the next exchange succeeds once the fault is gone
};

tavosim::Faults OnPosition(tavosim::CommandFault fault, uint64_t rstAfter = 0,
                           uint64_t finAfter = 0)
{
    tavosim::Faults f;
    f.perCommand[cmd::GetPosition] = fault;
    f.rstAfter = rstAfter;
    f.finAfter = finAfter;
    return f;
}

tavosim::CommandFault Fault(auto &&set)
{
    tavosim::CommandFault f;
    set(f);
    return f;
}

// The open sends GetInterfaceVersion, so the GetPosition is the second
// command of the connection.
const FaultCase kCases[] = {
    {"SingleBytes", OnPosition(Fault([](auto &f) { f.chunk = 1; })), 0, 0, true},
    {"StaleReplyFirst", OnPosition(Fault([](auto &f) { f.stale = true; })), 0, 0, true},
    {"ReplyNeverComes", OnPosition(Fault([](auto &f) { f.drop = true; })), Tavo_ConnTimeout, 2,
     true},
    {"ReplyTooLate", OnPosition(Fault([](auto &f) { f.delay = 800ms; })), Tavo_ConnTimeout, 2,
     true},
    {"AccessRefused", OnPosition(Fault([](auto &f) { f.errorCode = 0xC0000001u; })),
     Tavo_AccNotAllowed, 0, true},
    {"NotSupported", OnPosition(Fault([](auto &f) { f.errorCode = 0xC0000000u; })),
     Tavo_FuncNotSupp, 0, true},
    {"LengthBelowHeader", OnPosition(Fault([](auto &f) { f.badLength = 4; })), Tavo_InvalidResponse,
     4, false},
    {"LengthAboveFrame", OnPosition(Fault([](auto &f) { f.badLength = 5000; })),
     Tavo_InvalidResponse, 4, false},
    // The transport takes the frame's Length at its word: the bytes that
    // follow, the next replies included, are read as its rest until as many
    // have come as it announced, and none of them is taken as an answer.
    {"LengthBeyondWhatIsSent", OnPosition(Fault([](auto &f) { f.badLength = 12 + 8 + 40; })),
     Tavo_ConnTimeout, 2, false},
    {"ResetInsteadOfReply", OnPosition(Fault([](auto &f) { f.drop = true; }), 2), Tavo_ConnReset, 3,
     false},
    {"CloseInsteadOfReply", OnPosition(Fault([](auto &f) { f.drop = true; }), 0, 2), Tavo_ConnReset,
     3, false},
    {"VanishesMidReply",
     OnPosition(Fault([](auto &f) {
                    f.badLength = 12 + 8 + 40;
                    f.chunk = 3;
                }),
                0, 2),
     Tavo_ConnReset, 3, false},
};

class DeviceFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DeviceFault, GivesItsResultInTimeAndLeavesNothingBehind)
{
    const FaultCase &c = GetParam();
    tavosim::Emulator emu;
    const Resources base = Resources::Now();
    WithinDeadline(30s, [&] {
        const int32_t handle = Open(emu, kTimeoutMs);
        ASSERT_NE(handle, 0);
        const int32_t axis = FirstAxis(handle);
        emu.setFaults(c.faults);
        const auto [result, ms] = Timed([&] { return GetPosition(axis); });
        EXPECT_EQ(result, c.result);
        EXPECT_LT(ms, kTimeoutMs + kMarginMs);
        int32_t status = -1;
        EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
        EXPECT_EQ(status, c.status);
        emu.setFaults({});
        if (c.usable) {
            int64_t first = 0;
            int64_t second = 0;
            // The device answers one request after the other: the next
            // exchange waits behind a late reply, which it passes over by
            // its counter.
            EXPECT_EQ(TavoSetTimeout(handle, 3000), 0u);
            EXPECT_EQ(GetPosition(axis, &first), 0u);
            EXPECT_EQ(GetPosition(axis, &second), 0u);
            EXPECT_LE(first, second) << "axis 0 ramps upwards";
            EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
            EXPECT_EQ(status, 0);
        } else {
            // A broken link fails later exchanges too, but never hangs on them.
            const auto [again, againMs] = Timed([&] { return GetPosition(axis); });
            EXPECT_NE(again, 0u);
            EXPECT_LT(againMs, kTimeoutMs + kMarginMs);
        }
        const auto [closed, closeMs] = Timed([&] { return TavoClose(handle); });
        EXPECT_LT(closeMs, kTimeoutMs + kMarginMs);
        if (c.usable) {
            EXPECT_EQ(closed, 0u);
        }
        uint32_t version = 0;
        EXPECT_EQ(TavoGetInterfaceVersion(handle, &version), Tavo_InvalidHandle);
    });
    EXPECT_TRUE(BackTo(base));
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceFault, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The device drops every connection while a reply is still due.
TEST(DeviceVanishes, WhileARequestWaits)
{
    tavosim::Emulator emu;
    const Resources base = Resources::Now();
    WithinDeadline(30s, [&] {
        const int32_t handle = Open(emu, 2000);
        ASSERT_NE(handle, 0);
        const int32_t axis = FirstAxis(handle);
        tavosim::CommandFault slow;
        slow.delay = 1500ms;
        emu.setFaults(OnPosition(slow));
        std::thread vanish([&] {
            EXPECT_TRUE(emu.device().waitForRequests(2, 2s));
            emu.device().restart(100ms);
        });
        const auto [result, ms] = Timed([&] { return GetPosition(axis); });
        vanish.join();
        EXPECT_EQ(result, Tavo_ConnReset);
        EXPECT_LT(ms, 1500) << "the end of the stream is seen at once, not after the time-out";
        int32_t status = -1;
        EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
        EXPECT_EQ(status, 3);
        // The close finds the stream ended, which counts as acknowledged.
        EXPECT_EQ(TavoClose(handle), 0u);
        uint32_t version = 0;
        EXPECT_EQ(TavoGetInterfaceVersion(handle, &version), Tavo_InvalidHandle);
        EXPECT_TRUE(emu.device().waitForListening(5s));
    });
    EXPECT_TRUE(BackTo(base));
}

} // namespace
} // namespace reliability
