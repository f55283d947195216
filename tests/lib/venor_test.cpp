// Venor encoder access: the request of every mode command, the status
// reply and the data reply, refusals and the handle kind.
#include "device_call_support.h"
#include "tavosim/commands.h"

#include <functional>
#include <string_view>

namespace cmd = tavosim::cmd;

using namespace devtest;
using tavosim::Reply;

namespace {

// Every output any of the functions has, preset so that a write shows.
struct Outputs {
    // k64 needs 57 bits, so no signed 48-bit position from a reply can equal it. The 16-bit and
    // 32-bit presets have no such guarantee; test replies must use other values.
    static constexpr uint16_t k16 = 0xA5A5;
    static constexpr uint32_t k32 = 0xA5A5A5A5u;
    static constexpr int64_t k64 = 0x1A5A5A5A5A5A5A5;

    uint16_t status = k16;
    int64_t position = k64;
    uint16_t info1[2] = {k16, k16};
    uint16_t info2[2] = {k16, k16};
    uint16_t value = k16;
    uint32_t high = k32, low = k32;
    uint16_t statusIncr = k16;
    int64_t positionIncr = k64;

    // Compares each output with its preset. A new output field has to be added here too, or writes
    // to it go unseen.
    bool Untouched() const
    {
        return status == k16 && position == k64 && info1[0] == k16 && info1[1] == k16 &&
               info2[0] == k16 && info2[1] == k16 && value == k16 && high == k32 && low == k32 &&
               statusIncr == k16 && positionIncr == k64;
    }
};

using Call = std::function<uint32_t(int32_t axis, Outputs &)>;

// One row drives a whole set of tests. The axis is an index from 0, while the first payload byte
// counts from 1: axis 2 is sent as channel 3.
struct RequestCase {
    const char *name;
    int axis;
    uint32_t code;
    Bytes payload; // Channel, Cmd, Addr, Data (low byte first)
    Call call;
};

// Both parameterised suites draw on this table. The row names become test names, and the prefix
// V22 also puts a row into the position block tests.
const RequestCase kRequests[] = {
    {"V21GetPosition",
     0,
     cmd::VenorModeCmd,
     {1, 1, 0, 0, 0},
     [](int32_t a, Outputs &o) { return TavoVenor21GetPosition(a, &o.status, &o.position); }},
    {"V21SelectMemRange",
     1,
     cmd::VenorModeCmd,
     {2, 2, 0x0E, 0, 0},
     [](int32_t a, Outputs &) { return TavoVenor21SelectMemRange(a, 0x0E); }},
    {"V21ReadMem",
     2,
     cmd::VenorModeCmd,
     {3, 3, 0x21, 0, 0},
     [](int32_t a, Outputs &o) { return TavoVenor21ReadMem(a, 0x21, &o.value); }},
    {"V21WriteMem",
     0,
     cmd::VenorModeCmd,
     {1, 4, 0x21, 0xEF, 0xBE},
     [](int32_t a, Outputs &) { return TavoVenor21WriteMem(a, 0x21, 0xBEEF); }},
    {"V21ResetEncoder",
     1,
     cmd::VenorModeCmd,
     {2, 5, 0, 0, 0},
     [](int32_t a, Outputs &) { return TavoVenor21ResetEncoder(a); }},
    {"V21ReadTestValue",
     2,
     cmd::VenorModeCmd,
     {3, 6, 0, 0, 0},
     [](int32_t a, Outputs &o) { return TavoVenor21ReadTestValue(a, &o.high, &o.low); }},
    {"V21WriteTestCommand",
     0,
     cmd::VenorModeCmd,
     {1, 7, 0x5A, 0, 0},
     [](int32_t a, Outputs &) { return TavoVenor21WriteTestCommand(a, 0x5A); }},
    {"V22GetPosition",
     1,
     cmd::VenorModeCmd,
     {2, 11, 0, 0, 0},
     [](int32_t a, Outputs &o) {
         return TavoVenor22GetPosition(a, &o.status, &o.position, o.info1, o.info2);
     }},
    {"V22SelectMemRange",
     2,
     cmd::VenorModeCmd,
     {3, 12, 0x0E, 0x05, 0x00},
     [](int32_t a, Outputs &o) {
         // The two selection bytes are split over the fields: 0x0E travels as Addr and 0x05 as the
         // low byte of Data, whose high byte stays 0.
         return TavoVenor22SelectMemRange(a, &o.status, &o.position, o.info1, o.info2, 0x0E, 0x05);
     }},
    {"V22ReadMem",
     0,
     cmd::VenorModeCmd,
     {1, 13, 0x30, 0, 0},
     [](int32_t a, Outputs &o) {
         return TavoVenor22ReadMem(a, &o.status, &o.position, o.info1, o.info2, 0x30);
     }},
    {"V22WriteMem",
     1,
     cmd::VenorModeCmd,
     {2, 14, 0x30, 0x34, 0x12},
     [](int32_t a, Outputs &o) {
         // The word goes out low byte first, so 0x1234 becomes 0x34, 0x12 at the end of the
         // payload.
         return TavoVenor22WriteMem(a, &o.status, &o.position, o.info1, o.info2, 0x30, 0x1234);
     }},
    {"V22ErrorReset",
     2,
     cmd::VenorModeCmd,
     {3, 15, 0, 0, 0},
     [](int32_t a, Outputs &o) {
         return TavoVenor22ErrorReset(a, &o.status, &o.position, o.info1, o.info2);
     }},
    {"V22WriteTestCommand",
     0,
     cmd::VenorModeCmd,
     {1, 17, 0x77, 0, 0},
     [](int32_t a, Outputs &o) {
         // The test command travels in Addr, and Data stays 0.
         return TavoVenor22WriteTestCommand(a, &o.status, &o.position, o.info1, o.info2, 0x77);
     }},
    {"ReadVenorIncrPos",
     2,
     cmd::GetIncrAndAbsPos,
     {3},
     [](int32_t a, Outputs &o) {
         // This call has a command code of its own, and its request is the channel byte alone,
         // without Cmd, Addr or Data.
         return TavoReadVenorIncrPos(a, &o.status, &o.position, &o.statusIncr, &o.positionIncr);
     }},
};

// Runs each row of the table against a scripted device. The row supplies the call, so one test
// body covers functions with different signatures.
class VenorRequest : public DeviceCall, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(VenorRequest, SendsItsFieldsAndReturnsAStatusReplyUnchanged)
{
    const RequestCase &c = GetParam();
    // The reply is a lone 32-bit word. Calls that expect data must still take it as a status: the
    // data reply of V21ReadMem, for example, is 5 bytes long and this one is 4.
    device.reply(c.code, ReplyBuilder().U32(Tavo_InvChannel));
    Outputs out;
    EXPECT_EQ(c.call(axes[c.axis], out), Tavo_InvChannel);
    EXPECT_TRUE(out.Untouched());
    // Exactly one request may go out, so a silent retry fails here. The ASSERT also keeps the next
    // line from indexing an empty list.
    ASSERT_EQ(Sent(c.code).size(), 1u);
    EXPECT_EQ(Sent(c.code)[0], c.payload);
}

TEST_P(VenorRequest, StatusReplyOfZeroSucceedsWithoutOutputs)
{
    const RequestCase &c = GetParam();
    device.reply(c.code, ReplyBuilder().U32(0));
    Outputs out;
    // A zero status counts as success although nothing was filled in. A return value of 0
    // therefore doesn't prove that the outputs hold data.
    EXPECT_EQ(c.call(axes[c.axis], out), 0u);
    EXPECT_TRUE(out.Untouched());
}

TEST_P(VenorRequest, DeviceRefusalsAreReturned)
{
    const RequestCase &c = GetParam();
    Outputs out;
    // Each error frame is scripted just before the call it answers: 0xC0000001 comes back as
    // Tavo_AccNotAllowed and 0xC0000000 as Tavo_FuncNotSupp. Both calls share one Outputs, so the
    // check at the end covers them together.
    device.script(c.code, Reply::ErrorFrame(0xC0000001u));
    EXPECT_EQ(c.call(axes[c.axis], out), Tavo_AccNotAllowed);
    device.script(c.code, Reply::ErrorFrame(0xC0000000u));
    EXPECT_EQ(c.call(axes[c.axis], out), Tavo_FuncNotSupp);
    EXPECT_TRUE(out.Untouched());
}

TEST_P(VenorRequest, OnlyAxisHandlesAreTaken)
{
    const RequestCase &c = GetParam();
    // The connection handle, a port handle and 0 are the wrong kinds tried here. The empty request
    // list shows that they are refused before the command is sent.
    const int32_t port = Port();
    Outputs out;
    EXPECT_EQ(c.call(handle, out), Tavo_InvalidHandle);
    EXPECT_EQ(c.call(port, out), Tavo_InvalidHandle);
    EXPECT_EQ(c.call(0, out), Tavo_InvalidHandle);
    EXPECT_TRUE(Sent(c.code).empty());
    EXPECT_TRUE(out.Untouched());
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores,
// which binds the name column of the table.
INSTANTIATE_TEST_SUITE_P(AllFunctions, VenorRequest, ::testing::ValuesIn(kRequests),
                         [](const auto &info) { return std::string(info.param.name); });

// The six mode commands of interface version 2.2.
std::vector<RequestCase> Venor22Requests()
{
    // The choice goes by name prefix, so a 2.2 row named otherwise would drop out of the block
    // tests without a failure.
    std::vector<RequestCase> v22;
    for (const RequestCase &c : kRequests)
        if (std::string_view(c.name).starts_with("V22"))
            v22.push_back(c);
    return v22;
}

// Holds the 2.2 commands to one reply layout, whichever of them was sent.
class Venor22Block : public DeviceCall, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(Venor22Block, ReadsAndWritesAlikeHandBackTheWholeBlock)
{
    const RequestCase &c = GetParam();
    // The block is 16 bytes: a 2-byte status, a 6-byte position and four 2-byte words. The words
    // all differ so that a swap shows, and -5 shows that the sign of the 48-bit position is
    // carried into 64 bits.
    device.reply(
        cmd::VenorModeCmd,
        ReplyBuilder().U16(0x0102).Pos48(-5).U16(0x1111).U16(0x2222).U16(0x3333).U16(0x4444));
    Outputs out;
    EXPECT_EQ(c.call(axes[c.axis], out), 0u);
    EXPECT_EQ(out.status, 0x0102);
    EXPECT_EQ(out.position, -5);
    EXPECT_EQ(out.info1[0], 0x1111);
    EXPECT_EQ(out.info1[1], 0x2222);
    EXPECT_EQ(out.info2[0], 0x3333);
    EXPECT_EQ(out.info2[1], 0x4444);
}

TEST_P(Venor22Block, BlockWithoutItsLastWordIsIllegal)
{
    const RequestCase &c = GetParam();
    // Two bytes short of the full 16. The fields that did arrive must not be handed out, so the
    // length has to be settled before the first output is written.
    device.reply(cmd::VenorModeCmd,
                 ReplyBuilder().U16(1).Pos48(2).U16(3).U16(4).U16(5)); // 14 bytes
    Outputs out;
    EXPECT_EQ(c.call(axes[c.axis], out), Tavo_IllegalParameter);
    EXPECT_TRUE(out.Untouched());
}

INSTANTIATE_TEST_SUITE_P(ModeCommands, Venor22Block, ::testing::ValuesIn(Venor22Requests()),
                         [](const auto &info) { return std::string(info.param.name); });

// Groups the tests whose replies fit one particular function and can't be shared through the
// table.
class VenorReply : public DeviceCall {};

TEST_F(VenorReply, V21PositionComesFromTheDataReply)
{
    // Status and position make 8 bytes. As 48 bits, -2 is 0xFFFFFFFFFFFE, which would read as a
    // large positive number without sign extension.
    device.reply(cmd::VenorModeCmd, ReplyBuilder().U16(0x8001).Pos48(-2));
    Outputs out;
    EXPECT_EQ(TavoVenor21GetPosition(axes[0], &out.status, &out.position), 0u);
    EXPECT_EQ(out.status, 0x8001);
    EXPECT_EQ(out.position, -2);
}

TEST_F(VenorReply, V21ReplyTooShortForThePositionIsIllegal)
{
    // Longer than the 4-byte status reply but short of the 8 bytes needed, so it can pass neither
    // as a status nor as data.
    device.reply(cmd::VenorModeCmd, ReplyBuilder().U16(1).U32(7)); // 6 bytes
    Outputs out;
    EXPECT_EQ(TavoVenor21GetPosition(axes[0], &out.status, &out.position), Tavo_IllegalParameter);
    EXPECT_TRUE(out.Untouched());
}

TEST_F(VenorReply, V21ReadMemKeepsTheLowHalfOfDataLow)
{
    // Of the 32-bit word just the lower 16 bits reach the caller: 0xABCD1234 gives 0x1234 and
    // 0xABCD is dropped.
    device.reply(cmd::VenorModeCmd, ReplyBuilder().U32(0xABCD1234u).U8(0)); // 5 bytes
    Outputs out;
    EXPECT_EQ(TavoVenor21ReadMem(axes[1], 0x10, &out.value), 0u);
    EXPECT_EQ(out.value, 0x1234);
}

TEST_F(VenorReply, V21TestValueHighHalfComesSecond)
{
    // The function takes high before low, but the reply carries the low word first. The two values
    // differ so that a mix-up shows.
    device.reply(cmd::VenorModeCmd, ReplyBuilder().U32(0x11223344u).U32(0x55667788u));
    Outputs out;
    EXPECT_EQ(TavoVenor21ReadTestValue(axes[2], &out.high, &out.low), 0u);
    EXPECT_EQ(out.high, 0x55667788u);
    EXPECT_EQ(out.low, 0x11223344u);
}

TEST_F(VenorReply, V21WritesTakeAnyDataReply)
{
    // These two calls have no outputs to fill, so the length of the data doesn't matter: 8 bytes
    // and an empty reply both succeed.
    device.reply(cmd::VenorModeCmd, ReplyBuilder().U16(0).Pos48(99));
    EXPECT_EQ(TavoVenor21WriteMem(axes[0], 1, 2), 0u);
    device.reply(cmd::VenorModeCmd, {});
    EXPECT_EQ(TavoVenor21SelectMemRange(axes[0], 3), 0u);
}

TEST_F(VenorReply, V22FillsTheWholePositionBlock)
{
    // The position is -2^47, the lowest value 48 bits can hold, which tests the sign at its limit.
    device.reply(cmd::VenorModeCmd, ReplyBuilder()
                                        .U16(0x0102)
                                        .Pos48(-(int64_t{1} << 47))
                                        .U16(0x1111)
                                        .U16(0x2222)
                                        .U16(0x3333)
                                        .U16(0x4444));
    Outputs out;
    EXPECT_EQ(TavoVenor22WriteMem(axes[1], &out.status, &out.position, out.info1, out.info2, 5, 6),
              0u);
    EXPECT_EQ(out.status, 0x0102);
    EXPECT_EQ(out.position, -(int64_t{1} << 47));
    EXPECT_EQ(out.info1[0], 0x1111);
    EXPECT_EQ(out.info1[1], 0x2222);
    EXPECT_EQ(out.info2[0], 0x3333);
    EXPECT_EQ(out.info2[1], 0x4444);
}

TEST_F(VenorReply, V22ReplyWithoutTheSecondInfoIsIllegal)
{
    // Status, position and the first info pair make 12 of the 16 bytes. Leaving out a whole pair
    // is refused just as one missing word is.
    device.reply(cmd::VenorModeCmd, ReplyBuilder().U16(1).Pos48(2).U16(3).U16(4)); // 12 bytes
    Outputs out;
    EXPECT_EQ(TavoVenor22GetPosition(axes[0], &out.status, &out.position, out.info1, out.info2),
              Tavo_IllegalParameter);
    EXPECT_TRUE(out.Untouched());
}

TEST_F(VenorReply, IncrAndAbsPositionsComeInTheirHalves)
{
    // The absolute half comes first and the incremental half second, each a status and a 48-bit
    // position, 16 bytes in all. Here status and position of Outputs take the absolute half.
    device.reply(cmd::GetIncrAndAbsPos,
                 ReplyBuilder().U16(0x00A1).Pos48(123456789).U16(0x00B2).Pos48(-42));
    Outputs out;
    EXPECT_EQ(TavoReadVenorIncrPos(axes[1], &out.status, &out.position, &out.statusIncr,
                                   &out.positionIncr),
              0u);
    EXPECT_EQ(out.status, 0x00A1);
    EXPECT_EQ(out.position, 123456789);
    EXPECT_EQ(out.statusIncr, 0x00B2);
    EXPECT_EQ(out.positionIncr, -42);
}

TEST_F(VenorReply, IncrAndAbsReplyWithoutTheIncrementalPositionIsIllegal)
{
    // The absolute half is complete, yet it isn't handed out on its own: the call fills both
    // halves or neither.
    device.reply(cmd::GetIncrAndAbsPos, ReplyBuilder().U16(1).Pos48(2).U16(3)); // 10 bytes
    Outputs out;
    EXPECT_EQ(TavoReadVenorIncrPos(axes[1], &out.status, &out.position, &out.statusIncr,
                                   &out.positionIncr),
              Tavo_IllegalParameter);
    EXPECT_TRUE(out.Untouched());
}

TEST_F(VenorReply, AxisOfAClosedConnectionIsInvalid)
{
    // Closing the connection also ends the axis handles taken from it. The call is refused
    // locally, as no mode command reaches the device.
    ASSERT_EQ(TavoClose(handle), 0u);
    handle = 0;
    Outputs out;
    EXPECT_EQ(TavoVenor21GetPosition(axes[0], &out.status, &out.position), Tavo_InvalidHandle);
    EXPECT_TRUE(Sent(cmd::VenorModeCmd).empty());
}

} // namespace
