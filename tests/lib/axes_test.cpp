// Axis functions against a scripted device: the request of each function per
// axis, the InputConfig flags and the supply check of TavoInitAxis, the
// alternative replies of the position and channel-data commands, the error
// clears with their fallback, and the count conversion.
#include "channel_fixture.h"
#include "tavosim/commands.h"

#include <cmath>
#include <functional>
#include <limits>

namespace cmd = tavosim::cmd;

using tavosim::Reply;

namespace {

class Axes : public ChannelTest {
protected:
    // Both bytes are bit masks with bit 0 for axis 0, so 0x07 means a supply active on all three
    // axes.
    void SupplyIs(uint8_t active, uint8_t error)
    {
        device.reply(cmd::GetEncSupplyStatus, {active, error});
    }

    // Answers of a successful TavoInitAxis after the supply query.
    void InitAxisSucceeds()
    {
        // The three commands after the supply query answer with a 32-bit status, where 0 is
        // success. Tests replace single answers afterwards to make one step fail.
        SupplyIs(0x07, 0x00);
        device.reply(cmd::InputConfig, U32Reply(0));
        device.reply(cmd::ClrVenorEncErrors, U32Reply(0));
        device.reply(cmd::ClrRefLatchStatus, U32Reply(0));
    }

    // Zero is in range for all ten values, so the outcome depends on the handle and the device's
    // answers.
    uint32_t InitAxisAllZero(int32_t axis)
    {
        return TavoInitAxis(axis, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
};

// ---- requests per axis -------------------------------------------------------

struct AxisRequestCase {
    // One row of the request test. Call runs the function on an axis handle, Payload builds the
    // expected request from the axis, and Answer is the device's successful reply. Payload gets
    // both ways of naming an axis, since commands differ in which they use: the channel number
    // counts from 1, the mask has one bit per axis.
    const char *Name;
    std::function<uint32_t(int32_t)> Call;
    uint32_t Code;
    std::function<std::vector<uint8_t>(uint8_t channel, uint8_t mask)> Payload;
    std::vector<uint8_t> Answer;
};

// Runs the table on all three axes and compares the complete log, so a surplus request fails as
// well. The log is cleared before each call because the previous call's request is still in it.
TEST_F(Axes, EachFunctionSendsItsRequestForEveryAxis)
{
    // The reply lengths select the layout: 8 bytes are a status word and a 48-bit position, 36
    // bytes the full channel data. Shorter replies would be read as a status or rejected.
    std::vector<uint8_t> position(8, 0);
    std::vector<uint8_t> channelData(36, 0);
    const AxisRequestCase cases[] = {
        {"ClearCounter",
         TavoClearCounter,
         cmd::ClrPosCounter,
         [](uint8_t, uint8_t mask) { return std::vector<uint8_t>{mask}; },
         {0}},
        {"GetPosition",
         [](int32_t a) {
             // The outputs are left uninitialised and unread; this test looks at the return value
             // and the request alone.
             uint16_t s;
             int64_t p;
             return TavoGetPosition(a, &s, &p);
         },
         cmd::GetPosition, [](uint8_t ch, uint8_t) { return std::vector<uint8_t>{ch}; }, position},
        {"GetEncoderData",
         [](int32_t a) {
             uint16_t s, sa, sb;
             int64_t p, r1, r2, dc;
             uint32_t ts, tc;
             return TavoGetEncoderData(a, &s, &p, &r1, &r2, &dc, &ts, &tc, &sa, &sb);
         },
         cmd::GetEncChannelData, [](uint8_t ch, uint8_t) { return std::vector<uint8_t>{ch}; },
         channelData},
        {"ClearPowerSupplyError", TavoClearPowerSupplyError, cmd::ClrVenorEncErrors,
         [](uint8_t ch, uint8_t) {
             // The second byte selects the errors to clear: 1 for the supply, 2 for the lost
             // trigger, 8 for the encoder's message. ClearEncoderErrors sends 12, which is 8 and 4
             // together.
             return std::vector<uint8_t>{ch, 1};
         },
         U32Reply(0)},
        {"ClearLostTriggerError", TavoClearLostTriggerError, cmd::ClrVenorEncErrors,
         [](uint8_t ch, uint8_t) {
             return std::vector<uint8_t>{ch, 2};
         },
         U32Reply(0)},
        {"ClearVenorErrorMsg", TavoClearVenorErrorMsg, cmd::ClrVenorEncErrors,
         [](uint8_t ch, uint8_t) {
             return std::vector<uint8_t>{ch, 8};
         },
         U32Reply(0)},
        {"ClearEncoderErrors", TavoClearEncoderErrors, cmd::ClrVenorEncErrors,
         [](uint8_t ch, uint8_t) {
             return std::vector<uint8_t>{ch, 12};
         },
         U32Reply(0)},
    };
    for (const auto &c : cases) {
        device.reply(c.Code, c.Answer);
        for (int32_t axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(std::string(c.Name) + " on axis " + std::to_string(axis));
            device.clearLog();
            EXPECT_EQ(c.Call(axes[axis]), 0u);
            // Axis 2, for example, is channel 3 and mask 4.
            const auto channel = static_cast<uint8_t>(axis + 1);
            const auto mask = static_cast<uint8_t>(1u << axis);
            EXPECT_EQ(Requests(), (std::vector<Sent>{{c.Code, c.Payload(channel, mask)}}));
        }
    }
}

TEST_F(Axes, HandlesOfOtherKindsAndOfClosedConnectionsAreRefused)
{
    // A handle of the wrong kind is refused even if it is open, as the connection and the digital
    // channels are here. The outputs keep their 7, and no request leaves the library.
    for (int32_t handle : {0, conn, inputs[0], outputs[3], 8193}) {
        uint16_t status = 7;
        int64_t position = 7;
        EXPECT_EQ(TavoGetPosition(handle, &status, &position), Tavo_InvalidHandle) << handle;
        EXPECT_EQ(TavoClearCounter(handle), Tavo_InvalidHandle) << handle;
        EXPECT_EQ(InitAxisAllZero(handle), Tavo_InvalidHandle) << handle;
        EXPECT_EQ(status, 7);
        EXPECT_EQ(position, 7);
    }
    EXPECT_TRUE(Requests().empty());
    // Closing the connection also invalidates the axis handles that came with it.
    CloseConnection();
    EXPECT_EQ(TavoClearEncoderErrors(axes[1]), Tavo_InvalidHandle);
}

// ---- TavoInitAxis ------------------------------------------------------------

struct InitAxisCase {
    // Config holds the ten values that follow the handle, in the order of the call; Flags is the
    // 24-bit word expected from them.
    uint32_t Config[10];
    uint32_t Flags;
};

// Builds the 14 bytes of an InputConfig request: channel, three bytes of flags, then the three
// values in 4, 2 and 4 bytes, low byte first. PutLE writes just the given number of bytes, so the
// flags have to fit into 24 bits.
std::vector<uint8_t> InputConfigPayload(uint8_t channel, uint32_t flags, uint32_t v1, uint32_t v2,
                                        uint32_t v3)
{
    std::vector<uint8_t> p{channel};
    PutLE(p, flags, 3);
    PutLE(p, v1, 4);
    PutLE(p, v2, 2);
    PutLE(p, v3, 4);
    return p;
}

uint32_t InitAxis(int32_t axis, const uint32_t (&c)[10])
{
    return TavoInitAxis(axis, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]);
}

// The all-zero row gives 0x200002: a second value of 0 sets 0x2 where 1 sets 0x1, and an eighth
// value of 0 sets 0x200000. The rows after it hold both at 1 and change one other value, so each
// shows a single field on top of 0x000001. The last row combines them: 0x400000 + 0x200000 +
// 0x20000 + 0x8000 + 0x4000 + 0xF00 + 0x2 = 0x62CF02.
TEST_F(Axes, InitAxisPlacesEveryValueIntoInputConfig)
{
    const InitAxisCase cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x200002},
        {{0, 1, 0, 0, 0, 0, 0, 1, 0, 0}, 0x000001},
        {{15, 1, 0, 0, 0, 0, 0, 1, 0, 0}, 0x000F01},
        {{5, 1, 0, 0, 0, 0, 0, 1, 0, 0}, 0x000501},
        {{0, 1, 1, 0, 0, 0, 0, 1, 0, 0}, 0x010001},
        {{0, 1, 2, 0, 0, 0, 0, 1, 0, 0}, 0x020001},
        {{0, 1, 0, 0, 0, 1, 0, 1, 0, 0}, 0x008001},
        {{0, 1, 0, 0, 0, 0, 1, 1, 0, 0}, 0x004001},
        {{0, 1, 0, 0, 0, 0, 0, 1, 1, 0}, 0x400001},
        {{15, 0, 2, 0xDEADBEEF, 0xABCD1234, 1, 1, 0, 1, 0x01020304}, 0x62CF02},
    };
    InitAxisSucceeds();
    for (int32_t axis = 0; axis < 3; ++axis) {
        for (const auto &c : cases) {
            SCOPED_TRACE("axis " + std::to_string(axis) + " flags " + std::to_string(c.Flags));
            device.clearLog();
            ASSERT_EQ(InitAxis(axes[axis], c.Config), 0u);
            const auto ch = static_cast<uint8_t>(axis + 1);
            // The order is part of the expectation: supply query, configuration, then the two
            // clears. The fifth value is cut to 16 bits, so 0xABCD1234 goes out as 0x1234; the
            // fourth and tenth go out whole.
            const std::vector<Sent> expected{
                {cmd::GetEncSupplyStatus, {}},
                {cmd::InputConfig,
                 InputConfigPayload(ch, c.Flags, c.Config[3], c.Config[4] & 0xFFFF, c.Config[9])},
                {cmd::ClrVenorEncErrors, {ch, 12}},
                {cmd::ClrRefLatchStatus, {ch, 7}},
            };
            EXPECT_EQ(Requests(), expected);
        }
    }
}

// Each row breaks one value of an otherwise valid call, so the refusal can be traced to that
// value. The very large numbers make sure a value is tested before it is shifted or narrowed,
// where 0x80000000 could lose its high bits. The fourth, fifth and tenth values are absent since
// they have no range.
TEST_F(Axes, InitAxisRefusesOutOfRangeValuesWithoutTraffic)
{
    const uint32_t ok[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The first value out of range for each position that has a range.
    const std::pair<int, uint32_t> bad[] = {
        {0, 16}, {1, 2}, {2, 3}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {0, 0xFFFFFFFF}, {2, 0x80000000}};
    for (auto [index, value] : bad) {
        uint32_t config[10];
        std::copy(std::begin(ok), std::end(ok), config);
        config[index] = value;
        SCOPED_TRACE("value " + std::to_string(index + 1) + " = " + std::to_string(value));
        EXPECT_EQ(InitAxis(axes[0], config), Tavo_ParamInvalid);
        // Handle 0 would give Tavo_InvalidHandle by itself, so this result shows that the ranges
        // are checked first.
        EXPECT_EQ(InitAxis(0, config), Tavo_ParamInvalid); // before the handle is looked at
    }
    EXPECT_TRUE(Requests().empty());
}

TEST_F(Axes, InitAxisSendsNothingButTheSupplyQueryWithoutAWorkingSupply)
{
    // Axis 1 looks at bit 1 of each mask. 0x05 has the other two axes supplied but not this one;
    // 0x07 with error 0x02 is supplied but faulty. The last pair has this axis alone active and in
    // error.
    struct {
        uint8_t Active, Error;
    } const supplies[] = {{0x00, 0x00}, {0x05, 0x00}, {0x07, 0x02}, {0x02, 0x02}};
    for (const auto &s : supplies) {
        SCOPED_TRACE("active " + std::to_string(s.Active) + " error " + std::to_string(s.Error));
        SupplyIs(s.Active, s.Error);
        device.clearLog();
        // Returns success although the input was not configured; a caller can't tell the
        // difference from the result.
        EXPECT_EQ(InitAxisAllZero(axes[1]), 0u);
        EXPECT_EQ(Requests(), (std::vector<Sent>{{cmd::GetEncSupplyStatus, {}}}));
    }
}

// A query that fails is treated differently from a supply that is off: its error is returned. Both
// an error frame and a reply with one of its two bytes missing end the call before InputConfig.
TEST_F(Axes, InitAxisReturnsAFailedSupplyQuery)
{
    device.script(cmd::GetEncSupplyStatus, Reply::ErrorFrame());
    EXPECT_EQ(InitAxisAllZero(axes[0]), Tavo_FuncNotSupp);
    device.reply(cmd::GetEncSupplyStatus, {0x01}); // Error byte missing
    EXPECT_EQ(InitAxisAllZero(axes[0]), Tavo_IllegalParameter);
    for (const auto &s : Requests())
        EXPECT_EQ(s.Code, cmd::GetEncSupplyStatus);
}

// Whatever non-zero status InputConfig reports is passed on, including 1. The log must then hold
// no clear command, so errors and latches of an input that was not configured stay as they are.
TEST_F(Axes, InitAxisReturnsTheInputConfigStatusAndClearsOnlyAfterSuccess)
{
    InitAxisSucceeds();
    device.reply(cmd::InputConfig, U32Reply(Tavo_InvChannel));
    EXPECT_EQ(InitAxisAllZero(axes[0]), Tavo_InvChannel);
    device.reply(cmd::InputConfig, U32Reply(1));
    EXPECT_EQ(InitAxisAllZero(axes[0]), 1u);
    for (const auto &s : Requests())
        EXPECT_TRUE(s.Code == cmd::GetEncSupplyStatus || s.Code == cmd::InputConfig) << s.Code;
}

// The first clear is refused with Tavo_InvChannel, which brings in ClrIncrEncErrors with the same
// payload. That one and the latch clear fail too, yet the call returns 0, since its result is
// settled once InputConfig has succeeded.
TEST_F(Axes, InitAxisFallsBackToTheIncrementalClearAndIgnoresClearResults)
{
    InitAxisSucceeds();
    device.reply(cmd::ClrVenorEncErrors, U32Reply(Tavo_InvChannel));
    device.reply(cmd::ClrIncrEncErrors, U32Reply(Tavo_FuncNotSupp));
    device.reply(cmd::ClrRefLatchStatus, U32Reply(Tavo_InvChannel));
    EXPECT_EQ(InitAxisAllZero(axes[2]), 0u);
    const std::vector<Sent> expected{
        {cmd::GetEncSupplyStatus, {}},
        {cmd::InputConfig, InputConfigPayload(3, 0x200002, 0, 0, 0)},
        {cmd::ClrVenorEncErrors, {3, 12}},
        {cmd::ClrIncrEncErrors, {3, 12}},
        {cmd::ClrRefLatchStatus, {3, 7}},
    };
    EXPECT_EQ(Requests(), expected);
}

// ---- error clears ------------------------------------------------------------

TEST_F(Axes, ClearEncoderErrorsFallsBackOnlyForAnInvalidChannel)
{
    // Incremental is the status of the second command, and Result shows whose status the caller
    // gets. In the first row 5 must not appear, because a successful first command leaves the
    // second unsent. Tavo_FuncNotSupp doesn't lead to the fallback either; with Tavo_InvChannel
    // the second status replaces the first.
    struct {
        uint32_t Venor;
        uint32_t Incremental;
        bool Fallback;
        uint32_t Result;
    } const cases[] = {
        {0, 5, false, 0},
        {Tavo_FuncNotSupp, 0, false, Tavo_FuncNotSupp},
        {Tavo_InvChannel, 0, true, 0},
        {Tavo_InvChannel, Tavo_InvChannel, true, Tavo_InvChannel},
        {Tavo_InvChannel, 3, true, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("venor " + std::to_string(c.Venor) + " incr " + std::to_string(c.Incremental));
        device.reply(cmd::ClrVenorEncErrors, U32Reply(c.Venor));
        device.reply(cmd::ClrIncrEncErrors, U32Reply(c.Incremental));
        device.clearLog();
        EXPECT_EQ(TavoClearEncoderErrors(axes[1]), c.Result);
        std::vector<Sent> expected{{cmd::ClrVenorEncErrors, {2, 12}}};
        if (c.Fallback)
            expected.push_back({cmd::ClrIncrEncErrors, {2, 12}});
        EXPECT_EQ(Requests(), expected);
    }
}

// These three functions have no fallback: Tavo_InvChannel comes back as it is, unlike in
// TavoClearEncoderErrors. A reply too short for the 32-bit status and an error frame get their own
// codes.
TEST_F(Axes, ClearFunctionsReturnTheDeviceStatusUnchanged)
{
    for (uint32_t status : {0u, 1u, Tavo_InvChannel, Tavo_FuncNotSupp}) {
        device.reply(cmd::ClrVenorEncErrors, U32Reply(status));
        EXPECT_EQ(TavoClearPowerSupplyError(axes[0]), status);
        EXPECT_EQ(TavoClearLostTriggerError(axes[0]), status);
        EXPECT_EQ(TavoClearVenorErrorMsg(axes[0]), status);
    }
    device.reply(cmd::ClrVenorEncErrors, {0, 0}); // too short for the Status word
    EXPECT_EQ(TavoClearPowerSupplyError(axes[0]), Tavo_IllegalParameter);
    device.script(cmd::ClrVenorEncErrors, Reply::ErrorFrame(0xC0000001u));
    EXPECT_EQ(TavoClearVenorErrorMsg(axes[0]), Tavo_AccNotAllowed);
}

// The reply here is one byte and not a 32-bit status, and its value carries no detail: 1 and 0xFF
// both become Tavo_InvChannel. An empty reply is kept apart as Tavo_IllegalParameter.
TEST_F(Axes, ClearCounterMapsANonZeroReplyToInvalidChannel)
{
    const std::pair<uint8_t, uint32_t> cases[] = {
        {0, 0}, {1, Tavo_InvChannel}, {0xFF, Tavo_InvChannel}};
    for (auto [answer, result] : cases) {
        device.reply(cmd::ClrPosCounter, {answer});
        EXPECT_EQ(TavoClearCounter(axes[2]), result) << int(answer);
    }
    device.reply(cmd::ClrPosCounter, {});
    EXPECT_EQ(TavoClearCounter(axes[2]), Tavo_IllegalParameter);
}

// ---- TavoGetPosition ---------------------------------------------------------

std::vector<uint8_t> PositionReply(uint16_t statusWord, std::vector<uint8_t> position48)
{
    // Two bytes of status word and the six of a 48-bit position, 8 bytes in all.
    std::vector<uint8_t> p;
    PutLE(p, statusWord, 2);
    p.insert(p.end(), position48.begin(), position48.end());
    return p;
}

TEST_F(Axes, GetPositionReadsStatusWordAndSignExtendedPosition)
{
    // Positions arrive as six bytes, low byte first, and bit 47 is the sign. 00 00 00 00 00 80 is
    // therefore -2^47 and FF FF FF FF FF 7F is 2^47 - 1; without sign extension six FF bytes would
    // read as 2^48 - 1 and not -1. The last row has a different value in each byte, which exposes
    // a wrong byte order.
    struct {
        std::vector<uint8_t> Position48;
        int64_t Expected;
    } const cases[] = {
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, 1},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, -(int64_t{1} << 47)},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, (int64_t{1} << 47) - 1},
        {{0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF}, -4096},
        {{0x06, 0x05, 0x04, 0x03, 0x02, 0x01}, 0x010203040506},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        device.reply(cmd::GetPosition, PositionReply(0xA55A, c.Position48));
        uint16_t status = 0;
        int64_t position = 0;
        ASSERT_EQ(TavoGetPosition(axes[1], &status, &position), 0u);
        EXPECT_EQ(status, 0xA55A);
        EXPECT_EQ(position, c.Expected);
    }
}

// A 4-byte reply is a status instead of a position and is returned as it is. Even status 0 then
// means that no position came: the call succeeds and both outputs keep their old values, so a
// caller that needs to know must preset them.
TEST_F(Axes, GetPositionWithAStatusReplyReturnsItAndLeavesTheOutputs)
{
    for (uint32_t status : {0u, 1u, Tavo_InvChannel, Tavo_SoftRTEn}) {
        device.reply(cmd::GetPosition, U32Reply(status));
        uint16_t statusWord = 0x1111;
        int64_t position = 0x2222;
        EXPECT_EQ(TavoGetPosition(axes[0], &statusWord, &position), status);
        EXPECT_EQ(statusWord, 0x1111);
        EXPECT_EQ(position, 0x2222);
    }
}

TEST_F(Axes, GetPositionReplyOfNeitherLayoutIsIllegal)
{
    // The lengths step round 4, which is a status, and 8, which is a position.
    for (std::size_t length : {0u, 1u, 2u, 3u, 5u, 7u}) {
        device.reply(cmd::GetPosition, std::vector<uint8_t>(length, 0x11));
        uint16_t statusWord = 0x1111;
        int64_t position = 0x2222;
        EXPECT_EQ(TavoGetPosition(axes[0], &statusWord, &position), Tavo_IllegalParameter)
            << length;
    }
}

// ---- TavoGetEncoderData ------------------------------------------------------

struct EncoderOutputs {
    // 0x5555 fits the 16-bit members as well as the wide ones, so Untouched can test all nine
    // against one number. A fresh object is needed for each call whose outputs are to be checked.
    uint16_t Status = 0x5555;
    int64_t Position = 0x5555, Ref1 = 0x5555, Ref2 = 0x5555, DcRef = 0x5555;
    uint32_t Timestamp = 0x5555, TriggerCounter = 0x5555;
    uint16_t SignalA = 0x5555, SignalB = 0x5555;

    uint32_t Read(int32_t axis)
    {
        return TavoGetEncoderData(axis, &Status, &Position, &Ref1, &Ref2, &DcRef, &Timestamp,
                                  &TriggerCounter, &SignalA, &SignalB);
    }
    bool Untouched() const
    {
        return Status == 0x5555 && Position == 0x5555 && Ref1 == 0x5555 && Ref2 == 0x5555 &&
               DcRef == 0x5555 && Timestamp == 0x5555 && TriggerCounter == 0x5555 &&
               SignalA == 0x5555 && SignalB == 0x5555;
    }
};

// The fields have distinct values, so reading one from a neighbour's offset fails. The reply
// starts with the trigger counter, though the function returns it near the end of its outputs. The
// four 48-bit positions are sign-extended, for example 0x800000000000 to -2^47, while the 16-bit
// counter and signals are not: 0xFEDC stays positive in its 32-bit variable.
TEST_F(Axes, GetEncoderDataReadsEveryFieldOfTheDataLayout)
{
    std::vector<uint8_t> p;
    PutLE(p, 0xFEDC, 2);            // TriggerCounter
    PutLE(p, 0x8421, 2);            // Status
    PutLE(p, 0xFFFFFFFFF000ull, 6); // Position -4096
    PutLE(p, 0x89ABCDEF, 4);        // Timestamp
    PutLE(p, 0x000102030405ull, 6); // ReferencePosition1
    PutLE(p, 0x800000000000ull, 6); // ReferencePosition2 -2^47
    PutLE(p, 0xFFFFFFFFFFFFull, 6); // DistanceCodedReferencePosition -1
    PutLE(p, 0x1357, 2);            // AnalogueEncoderSignalA
    PutLE(p, 0xF00D, 2);            // AnalogueEncoderSignalB
    // Checks the test's own data: 2 + 2 + 6 + 4 + 6 + 6 + 6 + 2 + 2 bytes.
    ASSERT_EQ(p.size(), 36u);
    device.reply(cmd::GetEncChannelData, p);
    EncoderOutputs out;
    ASSERT_EQ(out.Read(axes[2]), 0u);
    EXPECT_EQ(out.TriggerCounter, 0xFEDCu);
    EXPECT_EQ(out.Status, 0x8421);
    EXPECT_EQ(out.Position, -4096);
    EXPECT_EQ(out.Timestamp, 0x89ABCDEFu);
    EXPECT_EQ(out.Ref1, 0x000102030405);
    EXPECT_EQ(out.Ref2, -(int64_t{1} << 47));
    EXPECT_EQ(out.DcRef, -1);
    EXPECT_EQ(out.SignalA, 0x1357);
    EXPECT_EQ(out.SignalB, 0xF00D);
}

// A reply of one byte gives the reason why there is no data. 1 to 4 have codes of their own; 0 is
// no success here but, like 5 and 0xFF, Tavo_InvalidResponse. None of them may touch the outputs.
TEST_F(Axes, GetEncoderDataMapsTheOneByteReply)
{
    const std::pair<uint8_t, uint32_t> cases[] = {
        {1, Tavo_InvChannel},         {2, Tavo_TimerTrgEn},      {3, Tavo_ExtTrgEn},
        {4, Tavo_SoftRTEn},           {0, Tavo_InvalidResponse}, {5, Tavo_InvalidResponse},
        {0xFF, Tavo_InvalidResponse},
    };
    for (auto [answer, result] : cases) {
        device.reply(cmd::GetEncChannelData, {answer});
        EncoderOutputs out;
        EXPECT_EQ(out.Read(axes[0]), result) << int(answer);
        EXPECT_TRUE(out.Untouched()) << int(answer);
    }
}

TEST_F(Axes, GetEncoderDataTooShortForItsLayoutIsIllegal)
{
    // Length 1 is left out because it is the reason byte. Unlike for GetPosition, 4 bytes are no
    // status here, and 35 bytes, one short of the full layout, already fail.
    for (std::size_t length : {0u, 2u, 4u, 20u, 34u, 35u}) {
        device.reply(cmd::GetEncChannelData, std::vector<uint8_t>(length, 0));
        EncoderOutputs out;
        EXPECT_EQ(out.Read(axes[0]), Tavo_IllegalParameter) << length;
    }
}

// ---- TavoIncrPosToDouble -----------------------------------------------------

TEST(IncrPosToDouble, DividesCountsWithinFortyFourBitsBy4096)
{
    // The accepted counts are those of a signed 44-bit number, -2^43 to 2^43 - 1, and both ends
    // are in the table. These fit a double's 53-bit mantissa, and dividing by 4096 changes just
    // the exponent, so the results are exact and EXPECT_EQ can be used.
    const int64_t limit = int64_t{1} << 43;
    const std::pair<int64_t, double> cases[] = {
        {0, 0.0},
        {4096, 1.0},
        {-4096, -1.0},
        {1, 1.0 / 4096},
        {-2048, -0.5},
        {limit - 1, static_cast<double>(limit - 1) / 4096},
        {-limit, -static_cast<double>(limit) / 4096},
    };
    for (auto [count, expected] : cases) {
        // NaN compares unequal to everything, so an output that was not written fails the check.
        double value = std::nan("");
        ASSERT_EQ(TavoIncrPosToDouble(count, &value), 0u) << count;
        EXPECT_EQ(value, expected) << count;
    }
}

TEST(IncrPosToDouble, RefusesCountsBeyondFortyFourBits)
{
    const int64_t limit = int64_t{1} << 43;
    // The first two are the nearest refused counts on either side, 2^43 and -2^43 - 1. The range
    // isn't symmetric: -2^43 itself is accepted, +2^43 is not. The extremes of int64_t show that
    // the check copes with values where taking the absolute value would overflow.
    for (int64_t count : {limit, -limit - 1, int64_t{1} << 47, std::numeric_limits<int64_t>::max(),
                          std::numeric_limits<int64_t>::min()}) {
        // Has to survive the refused call, which must not store a partial result.
        double value = 7.0;
        EXPECT_EQ(TavoIncrPosToDouble(count, &value), Tavo_ParamInvalid) << count;
        EXPECT_EQ(value, 7.0);
    }
}

} // namespace
