// Port and encoder-supply functions against a scripted device: range and
// direction checks, the requests per port and axis, the bit of each port in
// the level replies, and the status rule.
#include "channel_fixture.h"
#include "tavosim/commands.h"

#include <functional>

namespace cmd = tavosim::cmd;

using tavosim::Reply;

namespace {

using Io = ChannelTest;

// Handle arrays count from 0, ports in a request from 1: index 3 is sent as 4.
uint8_t Port(int32_t index)
{
    return static_cast<uint8_t>(index + 1);
}

TEST_F(Io, FlagArgumentsAboveOneAreRefusedBeforeTheHandle)
{
    // Axis handles and 0 would fail as handles too. Getting Tavo_ParamInvalid for them proves that
    // the flags are checked first.
    for (int32_t handle : {inputs[0], outputs[0], axes[0], 0}) {
        // 2 is the smallest bad value. 0x80000000 has a zero low byte and is negative when signed,
        // so a check made after narrowing or on a signed value would let it through.
        for (uint32_t bad : {2u, 0x80000000u}) {
            EXPECT_EQ(TavoInitInput(handle, bad, 0), Tavo_ParamInvalid);
            EXPECT_EQ(TavoInitInput(handle, 0, bad), Tavo_ParamInvalid);
            EXPECT_EQ(TavoInitOutput(handle, bad, 0), Tavo_ParamInvalid);
            EXPECT_EQ(TavoInitOutput(handle, 0, bad), Tavo_ParamInvalid);
            EXPECT_EQ(TavoWriteIO(handle, bad), Tavo_ParamInvalid);
            EXPECT_EQ(TavoSetPowerSupply(handle, bad), Tavo_ParamInvalid);
        }
    }
    EXPECT_TRUE(Requests().empty());
}

// A port handle of the wrong direction is a valid handle and has its own error, unlike the kinds
// refused in the next test. The output variables keep their -1.
TEST_F(Io, PortsOfTheWrongDirectionAreRefusedWithoutTraffic)
{
    int32_t a = -1, b = -1;
    for (int32_t p = 0; p < 4; ++p) {
        EXPECT_EQ(TavoInitInput(outputs[p], 0, 0), Tavo_PortDirInv);
        EXPECT_EQ(TavoGetInputConfig(outputs[p], &a, &b), Tavo_PortDirInv);
        EXPECT_EQ(TavoInitOutput(inputs[p], 0, 0), Tavo_PortDirInv);
        EXPECT_EQ(TavoGetOutputConfig(inputs[p], &a, &b), Tavo_PortDirInv);
    }
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Io, HandlesOfOtherKindsAreRefused)
{
    int32_t a = -1, b = -1;
    for (int32_t handle : {axes[0], conn, 0}) {
        EXPECT_EQ(TavoInitInput(handle, 0, 0), Tavo_InvalidHandle);
        EXPECT_EQ(TavoInitOutput(handle, 0, 0), Tavo_InvalidHandle);
        EXPECT_EQ(TavoReadIO(handle, &a, &b), Tavo_InvalidHandle);
        EXPECT_EQ(TavoWriteIO(handle, 1), Tavo_InvalidHandle);
        EXPECT_EQ(TavoGetInputConfig(handle, &a, &b), Tavo_InvalidHandle);
        EXPECT_EQ(TavoGetOutputConfig(handle, &a, &b), Tavo_InvalidHandle);
    }
    // The supply functions need an axis, so here the port handles are the wrong kind.
    for (int32_t handle : {inputs[0], outputs[1], conn, 0}) {
        EXPECT_EQ(TavoSetPowerSupply(handle, 1), Tavo_InvalidHandle);
        EXPECT_EQ(TavoGetPowerSupplyStatus(handle, &a, &b), Tavo_InvalidHandle);
    }
    EXPECT_TRUE(Requests().empty());
    // Closing comes last because it ends the port and axis handles along with the connection. The
    // traffic is checked before it, so requests made by closing do not matter.
    CloseConnection();
    EXPECT_EQ(TavoReadIO(inputs[2], &a, &b), Tavo_InvalidHandle);
    EXPECT_EQ(TavoGetPowerSupplyStatus(axes[2], &a, &b), Tavo_InvalidHandle);
}

TEST_F(Io, ConfigurationAndWriteRequestsCarryPortPlusOne)
{
    // The two configuration commands answer with a 32-bit status, the write with a single byte.
    device.reply(cmd::TriggerInputConf, U32Reply(0));
    device.reply(cmd::TriggerOutputConf, U32Reply(0));
    device.reply(cmd::WriteExtOutputLevel, {0});
    for (int32_t p = 0; p < 4; ++p) {
        for (uint32_t mode : {0u, 1u}) {
            for (uint32_t flag : {0u, 1u}) {
                SCOPED_TRACE("port " + std::to_string(p) + " mode " + std::to_string(mode) +
                             " flag " + std::to_string(flag));
                device.clearLog();
                // The mode is sent as mode + 1 and the flag unchanged. Port index 3 with mode 1
                // and flag 0 therefore sends 4, 2, 0.
                const auto m = static_cast<uint8_t>(mode + 1);
                const auto f = static_cast<uint8_t>(flag);
                EXPECT_EQ(TavoInitInput(inputs[p], mode, flag), 0u);
                EXPECT_EQ(TavoInitOutput(outputs[p], mode, flag), 0u);
                EXPECT_EQ(TavoWriteIO(outputs[p], flag), 0u);
                // An input handle writes the output with its number.
                EXPECT_EQ(TavoWriteIO(inputs[p], flag), 0u);
                const std::vector<Sent> expected{
                    {cmd::TriggerInputConf, {Port(p), m, f}},
                    {cmd::TriggerOutputConf, {Port(p), m, f}},
                    {cmd::WriteExtOutputLevel, {Port(p), f}},
                    {cmd::WriteExtOutputLevel, {Port(p), f}},
                };
                // Compares commands, payloads and order at once, so an additional request fails as
                // well.
                EXPECT_EQ(Requests(), expected);
            }
        }
    }
}

TEST_F(Io, StatusRepliesPassUnchanged)
{
    // No status is translated here, in contrast to the mode commands of the front panel: even 1
    // comes back as 1.
    for (uint32_t status : {1u, Tavo_InvChannel, Tavo_ParamInvalid}) {
        device.reply(cmd::TriggerInputConf, U32Reply(status));
        device.reply(cmd::TriggerOutputConf, U32Reply(status));
        device.reply(cmd::SetEncSupply, U32Reply(status));
        EXPECT_EQ(TavoInitInput(inputs[0], 1, 1), status);
        EXPECT_EQ(TavoInitOutput(outputs[0], 1, 1), status);
        EXPECT_EQ(TavoSetPowerSupply(axes[0], 1), status);
    }
    // The one-byte status is widened without its sign, so 0xFF stays 255.
    for (uint8_t status : {1, 2, 0xFF}) {
        device.reply(cmd::WriteExtOutputLevel, {status});
        EXPECT_EQ(TavoWriteIO(outputs[3], 1), status);
    }
    // An error frame is no status, so its code is translated before it is returned.
    device.script(cmd::WriteExtOutputLevel, Reply::ErrorFrame(0xC0000001u));
    EXPECT_EQ(TavoWriteIO(outputs[3], 1), Tavo_AccNotAllowed);
}

// ---- reading levels and configurations ---------------------------------------

// A level reply in which only byte `k` holds port p's bit, and every other
// byte holds the bits of all other ports: any wrong byte or bit shows.
std::vector<uint8_t> OnlyBit(int32_t p, int k)
{
    // For port 2 and byte 0 the bit is 0x04 and the reply reads 0x04, 0xFB, 0xFB, 0xFF. A function
    // that looks at another byte gets 0, and one that looks at another bit of the right byte gets
    // 0 as well.
    const auto bit = static_cast<uint8_t>(1u << p);
    std::vector<uint8_t> reply(4, static_cast<uint8_t>(0xFF & ~bit));
    reply[k] = bit;
    reply[3] = 0xFF; // Reserved
    return reply;
}

struct ReadCase {
    const char *Name;
    bool Output;  // which ports and reply it reads
    // An input reply holds mode, level and termination in bytes 0 to 2, an output reply holds
    // enable, mode and level. The two positions say where a function finds its first and second
    // result.
    int FirstAt;  // reply byte of the first output, -1: never 1
    int SecondAt; // reply byte of the second output
    std::function<uint32_t(int32_t, int32_t *, int32_t *)> Call;
};

TEST_F(Io, ReadFunctionsTakeThePortsBitFromTheirBytes)
{
    const ReadCase cases[] = {
        {"ReadIO input", false, 0, 1, TavoReadIO},
        {"ReadIO output", true, 1, 2, TavoReadIO},
        {"GetInputConfig", false, 0, 2, TavoGetInputConfig},
        {"GetOutputConfig", true, 1, 0, TavoGetOutputConfig},
    };
    for (const auto &c : cases) {
        // Level and configuration of a direction come from one command; the functions differ only
        // in the bytes they use.
        const uint32_t code = c.Output ? cmd::ReadExtOutputLevel : cmd::ReadExtInputLevel;
        for (int32_t p = 0; p < 4; ++p) {
            // The bit visits each of the three bytes in turn, so a result must be 1 in exactly one
            // round and 0 in the others. GetOutputConfig on port 1 with byte 0 gets 0x02, 0xFD,
            // 0xFD: mode 0, enable 1.
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(std::string(c.Name) + " port " + std::to_string(p) + " byte " +
                             std::to_string(k));
                device.reply(code, OnlyBit(p, k));
                device.clearLog();
                int32_t first = -1, second = -1;
                ASSERT_EQ(c.Call(c.Output ? outputs[p] : inputs[p], &first, &second), 0u);
                EXPECT_EQ(first, c.FirstAt == k ? 1 : 0);
                EXPECT_EQ(second, c.SecondAt == k ? 1 : 0);
                // The request names no port: its payload is a single 0, and the port is picked out
                // of the reply.
                EXPECT_EQ(Requests(), (std::vector<Sent>{{code, {0}}}));
            }
        }
    }
}

TEST_F(Io, ReadIOExamplesOfBothDirections)
{
    int32_t mode = -1, level = -1;
    // 0x08 is the bit of port 3. It is set in the mode byte and clear in the level byte; the third
    // byte holds the termination and must not be taken for the level.
    device.reply(cmd::ReadExtInputLevel, {0x08, 0x00, 0x08, 0x00});
    ASSERT_EQ(TavoReadIO(inputs[3], &mode, &level), 0u);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(level, 0);
    device.reply(cmd::ReadExtOutputLevel, {0x00, 0x01, 0x01, 0x00});
    ASSERT_EQ(TavoReadIO(outputs[0], &mode, &level), 0u);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(level, 1);
    int32_t enable = -1;
    // 0x02 is the bit of port 1, set only in the enable byte, so the mode stays 0.
    device.reply(cmd::ReadExtOutputLevel, {0x02, 0x00, 0x00, 0x00});
    ASSERT_EQ(TavoGetOutputConfig(outputs[1], &mode, &enable), 0u);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(enable, 1);
}

TEST_F(Io, ShortOrFailedReadsLeaveTheOutputs)
{
    int32_t a = -1, b = -1;
    // TavoReadIO would find both of its bytes for an input here, yet it refuses: the length of the
    // reply is checked as a whole before any result is stored.
    device.reply(cmd::ReadExtInputLevel, {0xFF, 0xFF}); // third mask missing
    EXPECT_EQ(TavoReadIO(inputs[0], &a, &b), Tavo_IllegalParameter);
    EXPECT_EQ(TavoGetInputConfig(inputs[0], &a, &b), Tavo_IllegalParameter);
    device.script(cmd::ReadExtOutputLevel, Reply::ErrorFrame());
    EXPECT_EQ(TavoReadIO(outputs[0], &a, &b), Tavo_FuncNotSupp);
    EXPECT_EQ(TavoGetOutputConfig(outputs[0], &a, &b), Tavo_FuncNotSupp);
    // One byte short again: the active mask is there, the error mask is not, and neither result
    // may be written.
    device.reply(cmd::GetEncSupplyStatus, {0xFF});
    EXPECT_EQ(TavoGetPowerSupplyStatus(axes[0], &a, &b), Tavo_IllegalParameter);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
}

// ---- encoder supply --------------------------------------------------------

TEST_F(Io, SupplyRequestsCarryAxisPlusOne)
{
    // Setting answers with a 32-bit status, the status request with two masks, first active, then
    // error.
    device.reply(cmd::SetEncSupply, U32Reply(0));
    device.reply(cmd::GetEncSupplyStatus, {0, 0});
    for (int32_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        device.clearLog();
        int32_t active = -1, error = -1;
        EXPECT_EQ(TavoSetPowerSupply(axes[axis], 0), 0u);
        EXPECT_EQ(TavoSetPowerSupply(axes[axis], 1), 0u);
        EXPECT_EQ(TavoGetPowerSupplyStatus(axes[axis], &active, &error), 0u);
        const auto ch = static_cast<uint8_t>(axis + 1);
        // Only the set requests carry the axis, as axis + 1. The status request is empty, because
        // one reply covers all axes.
        const std::vector<Sent> expected{{cmd::SetEncSupply, {ch, 0}},
                                         {cmd::SetEncSupply, {ch, 1}},
                                         {cmd::GetEncSupplyStatus, {}}};
        EXPECT_EQ(Requests(), expected);
    }
}

TEST_F(Io, SupplyStatusTakesTheAxisBitOfEachMask)
{
    // Bit 0 stands for axis 0: 0x05 is binary 101, so axes 0 and 2 are active and axis 1 is not.
    // 0xF8 sets just the bits above the three axes, which must reach no result.
    struct {
        uint8_t Active, Error;
        int32_t ActiveOf[3], ErrorOf[3];
    } const cases[] = {
        {0x02, 0x00, {0, 1, 0}, {0, 0, 0}},
        {0x05, 0x02, {1, 0, 1}, {0, 1, 0}},
        {0xF8, 0xF8, {0, 0, 0}, {0, 0, 0}},
        {0x07, 0x07, {1, 1, 1}, {1, 1, 1}},
    };
    for (const auto &c : cases) {
        device.reply(cmd::GetEncSupplyStatus, {c.Active, c.Error});
        // All axes are asked against the same reply, so a result that ignores the axis handle
        // fails wherever the bits differ.
        for (int32_t axis = 0; axis < 3; ++axis) {
            int32_t active = -1, error = -1;
            ASSERT_EQ(TavoGetPowerSupplyStatus(axes[axis], &active, &error), 0u);
            EXPECT_EQ(active, c.ActiveOf[axis]) << int(c.Active) << " axis " << axis;
            EXPECT_EQ(error, c.ErrorOf[axis]) << int(c.Error) << " axis " << axis;
        }
    }
}

} // namespace
