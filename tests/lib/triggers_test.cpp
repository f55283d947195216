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

struct SetterCase {
    std::string name;
    std::function<uint32_t(int32_t conn, const int32_t *axes)> call;
    uint32_t code;                 // command sent
    std::vector<uint8_t> request;  // its payload
    std::vector<uint8_t> reply;    // the device's answer
    uint32_t result;               // what the function returns
};

// Handles: conn is the connection, axes[] its axis handles.
std::vector<SetterCase> SetterCases()
{
    const auto U32 = [](uint32_t v) { std::vector<uint8_t> p; PutLE(p, v, 4); return p; };
    return {
        {"SetTimestampPeriod ok", [](int32_t c, const int32_t *) { return TavoSetTimestampPeriod(c, 0x01020304); },
         961, {0x04, 0x03, 0x02, 0x01}, {0}, 0},
        {"SetTimestampPeriod refused", [](int32_t c, const int32_t *) { return TavoSetTimestampPeriod(c, 7); },
         961, {7, 0, 0, 0}, {3}, Tavo_ParamInvalid},
        {"ResetTimestamp", [](int32_t c, const int32_t *) { return TavoResetTimestamp(c); }, 962, {}, {}, 0},
        {"SetTimerTriggerPeriod ok", [](int32_t c, const int32_t *) { return TavoSetTimerTriggerPeriod(c, 0xA0B0C0D0); },
         945, {0xD0, 0xC0, 0xB0, 0xA0}, {0}, 0},
        {"SetTimerTriggerPeriod refused", [](int32_t c, const int32_t *) { return TavoSetTimerTriggerPeriod(c, 1); },
         945, {1, 0, 0, 0}, {1}, Tavo_ParamInvalid},
        {"EnableTimerTrigger on", [](int32_t c, const int32_t *) { return TavoEnableTimerTrigger(c, 1); },
         944, {1}, {0}, 0},
        {"EnableTimerTrigger refused", [](int32_t c, const int32_t *) { return TavoEnableTimerTrigger(c, 1); },
         944, {1}, {1}, Tavo_ExtTrgEn},
        {"EnableTimerTrigger off", [](int32_t c, const int32_t *) { return TavoEnableTimerTrigger(c, 0); },
         944, {0}, {0}, 0},
        {"ResetTriggerCounter has no payload", [](int32_t c, const int32_t *) { return TavoResetTriggerCounter(c); },
         947, {}, {}, 0},
        {"IncrementalTermination ignores status", [](int32_t c, const int32_t *) { return TavoEnableIncrementalTermination(c, 1); },
         988, {1}, {0xFF}, 0},
        {"IncrementalTermination off", [](int32_t c, const int32_t *) { return TavoEnableIncrementalTermination(c, 0); },
         988, {0}, {1}, 0},
        {"EnableExternalTrigger on", [](int32_t c, const int32_t *) { return TavoEnableExternalTrigger(c, 1); },
         946, {1}, {0}, 0},
        {"EnableExternalTrigger refused", [](int32_t c, const int32_t *) { return TavoEnableExternalTrigger(c, 1); },
         946, {1}, {1}, Tavo_TimerTrgEn},
        {"SoftwareTrigger sends the low byte", [](int32_t c, const int32_t *) { return TavoSoftwareTrigger(c, 258); },
         949, {2}, {3}, 0},
        {"SoftwareTrigger timer on", [](int32_t c, const int32_t *) { return TavoSoftwareTrigger(c, 1); },
         949, {1}, {1}, Tavo_TimerTrgEn},
        {"SoftwareTrigger external on", [](int32_t c, const int32_t *) { return TavoSoftwareTrigger(c, -1); },
         949, {0xFF}, {2}, Tavo_ExtTrgEn},
        {"SetTimestamp axis 2", [](int32_t, const int32_t *a) { return TavoSetTimestamp(a[2], 1); },
         960, {3, 1}, U32(0), 0},
        {"SetTimestamp axis 0 off", [](int32_t, const int32_t *a) { return TavoSetTimestamp(a[0], 0); },
         960, {1, 0}, U32(0), 0},
        {"SetTimestamp status passes", [](int32_t, const int32_t *a) { return TavoSetTimestamp(a[2], 1); },
         960, {3, 1}, U32(Tavo_InvChannel), Tavo_InvChannel},
    };
}

class Triggers : public ChannelTest {};

TEST_F(Triggers, EachFunctionSendsItsCommandAndMapsTheAnswer)
{
    for (const SetterCase &c : SetterCases()) {
        SCOPED_TRACE(c.name);
        device.reply(c.code, c.reply);
        device.clearLog();
        EXPECT_EQ(c.call(conn, axes), c.result);
        EXPECT_EQ(Requests(), (std::vector<Sent>{{c.code, c.request}}));
        device.unscript(c.code);
    }
}

TEST_F(Triggers, ResetTriggerCounterFrameIsAHeaderAlone)
{
    device.reply(947, {});
    ASSERT_EQ(TavoResetTriggerCounter(conn), 0u);
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].frame.length, 12u);
}

struct GetterCase {
    std::string name;
    uint32_t (*call)(int32_t, uint32_t *);
    uint32_t code;
    std::vector<uint8_t> reply;
    uint32_t value;
};

TEST_F(Triggers, GettersWidenTheirReply)
{
    const GetterCase cases[] = {
        {"TimestampTicks", TavoGetTimestampTicks, 963, {0xFF}, 255},
        {"TimerTriggerTicks", TavoGetTimerTriggerTicks, 952, {0x80}, 128},
        {"TimerTriggerPeriod", TavoGetTimerTriggerPeriod, 1564, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
    };
    for (const GetterCase &c : cases) {
        SCOPED_TRACE(c.name);
        device.reply(c.code, c.reply);
        device.clearLog();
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
        EXPECT_NE(c.call(conn, &value), 0u);
        EXPECT_EQ(value, 0xDEADBEEFu);
        // A reply too short for its field is a parsing failure.
        device.reply(c.code, {});
        EXPECT_EQ(c.call(conn, &value), Tavo_IllegalParameter);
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
    EXPECT_EQ(TavoSetTimestamp(0, 0xFFFFFFFF), Tavo_ParamInvalid);
    EXPECT_EQ(device.requestCount(), 0u);
}

TEST_F(Triggers, HandleKindsAreChecked)
{
    EXPECT_EQ(TavoSoftwareTrigger(axes[0], 1), Tavo_InvalidHandle);
    EXPECT_EQ(TavoResetTriggerCounter(inputs[0]), Tavo_InvalidHandle);
    EXPECT_EQ(TavoSetTimestamp(conn, 1), Tavo_InvalidHandle);
    EXPECT_EQ(TavoSetTimestamp(outputs[1], 1), Tavo_InvalidHandle);
    uint32_t v = 0;
    EXPECT_EQ(TavoGetTimestampTicks(0, &v), Tavo_InvalidHandle);
    EXPECT_EQ(device.requestCount(), 0u);
}

TEST_F(Triggers, DeviceErrorFrameIsPassedOn)
{
    device.script(944, Reply::ErrorFrame(0xC0000001u));
    const uint32_t r = TavoEnableTimerTrigger(conn, 1);
    EXPECT_NE(r, 0u);
    EXPECT_NE(r, Tavo_ExtTrgEn);
}

} // namespace
