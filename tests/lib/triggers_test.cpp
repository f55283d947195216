// Trigger and timestamp functions against the scripted device: the bytes
// each one sends, its range checks and how it maps the device's answers.
#include "channel_fixture.h"

#include "tavolink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using tavosim::Reply;

namespace {

// The handles a case may use.
struct Handles {
    // Taken by the functions that act on the whole connection; in the table only the
    // TavoSetTimestamp rows use an axis handle instead.
    int32_t conn;
    // The rows reach up to axes[2], so at least three axis handles have to stand behind this
    // pointer.
    const int32_t *axes;
};

struct SetterCase {
    uint32_t code;                // command sent
    // Bytes in wire order, low byte first: the period 0x01020304 is expected as {4, 3, 2, 1}.
    std::vector<uint8_t> request; // its payload
    // May be empty: commands 962 and 947 then still have to return 0.
    std::vector<uint8_t> reply;   // the device's answer
    uint32_t result;              // what the function returns
    // The arguments are fixed in the row, but the handles come in at run time: the table is built
    // before any fixture has opened a connection.
    std::function<uint32_t(Handles)> call;
};

// clang-format off
const SetterCase kSetterCases[] = {
    {961, {4, 3, 2, 1}, {0}, 0, [](Handles h) { return TavoSetTimestampPeriod(h.conn, 0x01020304); }},
    {961, {7, 0, 0, 0}, {3}, Tavo_ParamInvalid, [](Handles h) { return TavoSetTimestampPeriod(h.conn, 7); }},
    {962, {}, {}, 0, [](Handles h) { return TavoResetTimestamp(h.conn); }},
    {945, {0xD0, 0xC0, 0xB0, 0xA0}, {0}, 0,
     [](Handles h) { return TavoSetTimerTriggerPeriod(h.conn, 0xA0B0C0D0); }},
    {945, {1, 0, 0, 0}, {1}, Tavo_ParamInvalid, [](Handles h) { return TavoSetTimerTriggerPeriod(h.conn, 1); }},
    {944, {1}, {0}, 0, [](Handles h) { return TavoEnableTimerTrigger(h.conn, 1); }},
    {944, {1}, {1}, Tavo_ExtTrgEn, [](Handles h) { return TavoEnableTimerTrigger(h.conn, 1); }},
    {944, {0}, {0}, 0, [](Handles h) { return TavoEnableTimerTrigger(h.conn, 0); }},
    // The table's Reserved byte is not sent.
    {947, {}, {}, 0, [](Handles h) { return TavoResetTriggerCounter(h.conn); }},
    // The status byte is not evaluated.
    {988, {1}, {0xFF}, 0, [](Handles h) { return TavoEnableIncrementalTermination(h.conn, 1); }},
    {988, {0}, {1}, 0, [](Handles h) { return TavoEnableIncrementalTermination(h.conn, 0); }},
    {946, {1}, {0}, 0, [](Handles h) { return TavoEnableExternalTrigger(h.conn, 1); }},
    {946, {1}, {1}, Tavo_TimerTrgEn, [](Handles h) { return TavoEnableExternalTrigger(h.conn, 1); }},
    {946, {0}, {0}, 0, [](Handles h) { return TavoEnableExternalTrigger(h.conn, 0); }},
    // Only the low byte of the source goes out; statuses other than 1 and 2 are success.
    {949, {2}, {3}, 0, [](Handles h) { return TavoSoftwareTrigger(h.conn, 258); }},
    {949, {1}, {1}, Tavo_TimerTrgEn, [](Handles h) { return TavoSoftwareTrigger(h.conn, 1); }},
    {949, {0xFF}, {2}, Tavo_ExtTrgEn, [](Handles h) { return TavoSoftwareTrigger(h.conn, -1); }},
    {949, {0}, {0}, 0, [](Handles h) { return TavoSoftwareTrigger(h.conn, 0); }},
    // Channel is the axis index + 1; the 32-bit status passes unchanged.
    {960, {3, 1}, U32Reply(0), 0, [](Handles h) { return TavoSetTimestamp(h.axes[2], 1); }},
    {960, {1, 0}, U32Reply(0), 0, [](Handles h) { return TavoSetTimestamp(h.axes[0], 0); }},
    {960, {3, 1}, U32Reply(Tavo_InvChannel), Tavo_InvChannel, [](Handles h) { return TavoSetTimestamp(h.axes[2], 1); }},
};
// clang-format on

class Triggers : public ChannelTest {};

TEST_F(Triggers, EachFunctionSendsItsCommandAndMapsTheAnswer)
{
    for (size_t i = 0; i < std::size(kSetterCases); ++i) {
        const SetterCase &c = kSetterCases[i];
        // Several rows share a command (946 has three), so the code alone would not tell which row
        // failed.
        SCOPED_TRACE(::testing::Message() << "case " << i << ", command " << c.code);
        device.reply(c.code, c.reply);
        // Drops the requests logged so far, so that the comparison below sees this row's traffic
        // alone.
        device.clearLog();
        EXPECT_EQ(c.call({conn, axes}), c.result);
        // Comparing the whole list also catches a second request or surplus payload bytes, not
        // just a wrong command.
        EXPECT_EQ(Requests(), (std::vector<Sent>{{c.code, c.request}}));
        // Takes the answer back, so that no row runs against the one before it: 961 is answered
        // with status 0 first and 3 next.
        device.unscript(c.code);
    }
}

TEST_F(Triggers, ResetTriggerCounterFrameIsAHeaderAlone)
{
    device.reply(947, {});
    ASSERT_EQ(TavoResetTriggerCounter(conn), 0u);
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 1u);
    // Code, length and counter take 4 bytes each, and the length field counts them too: 12 means
    // no payload, while one payload byte would make it 13.
    EXPECT_EQ(log[0].frame.length, 12u);
}

struct GetterCase {
    std::string name;
    // The getters share one signature, handle and output pointer, so a plain function pointer is
    // enough here.
    uint32_t (*call)(int32_t, uint32_t *);
    uint32_t code;
    std::vector<uint8_t> reply;
    uint32_t value;
};

// The one-byte replies have their top bit set on purpose: sign extension would turn 0xFF into
// 0xFFFFFFFF instead of 255, and 0x80 into 0xFFFFFF80 instead of 128.
TEST_F(Triggers, GettersWidenTheirReply)
{
    const GetterCase cases[] = {
        {"TimestampTicks", TavoGetTimestampTicks, 963, {0xFF}, 255},
        {"TimerTriggerTicks", TavoGetTimerTriggerTicks, 952, {0x80}, 128},
        {"TimerTriggerPeriod",
         TavoGetTimerTriggerPeriod,
         1564,
         {0x78, 0x56, 0x34, 0x12},
         0x12345678},
    };
    for (const GetterCase &c : cases) {
        SCOPED_TRACE(c.name);
        device.reply(c.code, c.reply);
        device.clearLog();
        // Filled in every byte, so that a partial write shows: storing just the low byte 0xFF
        // would leave 0xDEADBEFF, not 255.
        uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(c.call(conn, &value), 0u);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(Requests(), (std::vector<Sent>{{c.code, {}}}));
    }
}

TEST_F(Triggers, GetterLeavesItsOutputAloneOnFailure)
{
    const GetterCase cases[] = {
        {"TimestampTicks", TavoGetTimestampTicks, 963, {}, 0},
        {"TimerTriggerTicks", TavoGetTimerTriggerTicks, 952, {}, 0},
        {"TimerTriggerPeriod", TavoGetTimerTriggerPeriod, 1564, {}, 0},
    };
    for (const GetterCase &c : cases) {
        SCOPED_TRACE(c.name);
        device.script(c.code, Reply::ErrorFrame());
        uint32_t value = 0xDEADBEEF;
        // Any failure will do here; what matters is that the output keeps its old value.
        EXPECT_NE(c.call(conn, &value), 0u);
        EXPECT_EQ(value, 0xDEADBEEFu);
        // A reply too short for its field is a parsing failure.
        device.reply(c.code, {});
        EXPECT_EQ(c.call(conn, &value), Tavo_IllegalParameter);
        // The value is not set again between the two calls, so this covers both failures.
        EXPECT_EQ(value, 0xDEADBEEFu);
    }
}

TEST_F(Triggers, SwitchAboveOneIsRefusedWithoutTraffic)
{
    EXPECT_EQ(TavoEnableTimerTrigger(conn, 2), Tavo_ParamInvalid);
    EXPECT_EQ(TavoEnableExternalTrigger(conn, 2), Tavo_ParamInvalid);
    EXPECT_EQ(TavoEnableIncrementalTermination(conn, 5), Tavo_ParamInvalid);
    EXPECT_EQ(TavoSetTimestamp(axes[0], 2), Tavo_ParamInvalid);
    // The range check comes before the handle lookup.
    EXPECT_EQ(TavoEnableTimerTrigger(0, 2), Tavo_ParamInvalid);
    // Read as a signed number this is -1, which would slip past a check for values above 1.
    EXPECT_EQ(TavoSetTimestamp(0, 0xFFFFFFFF), Tavo_ParamInvalid);
    // Covers all the calls above: the refusals come from the library itself, without asking the
    // device.
    EXPECT_EQ(device.requestCount(), 0u);
}

TEST_F(Triggers, HandleKindsAreChecked)
{
    EXPECT_EQ(TavoSoftwareTrigger(axes[0], 1), Tavo_InvalidHandle);
    EXPECT_EQ(TavoResetTriggerCounter(inputs[0]), Tavo_InvalidHandle);
    EXPECT_EQ(TavoSetTimestamp(conn, 1), Tavo_InvalidHandle);
    EXPECT_EQ(TavoSetTimestamp(outputs[1], 1), Tavo_InvalidHandle);
    uint32_t v = 0;
    // The output pointer is valid, which leaves the zero handle as the only reason to refuse.
    EXPECT_EQ(TavoGetTimestampTicks(0, &v), Tavo_InvalidHandle);
    EXPECT_EQ(device.requestCount(), 0u);
}

TEST_F(Triggers, DeviceErrorFrameIsPassedOn)
{
    device.script(944, Reply::ErrorFrame(0xC0000001u));
    const uint32_t r = TavoEnableTimerTrigger(conn, 1);
    EXPECT_NE(r, 0u);
    // Tavo_ExtTrgEn stands for status byte 1 in a normal answer to this command; an error frame
    // must not be read as such a status.
    EXPECT_NE(r, Tavo_ExtTrgEn);
}

} // namespace
