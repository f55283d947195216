// Display settings and readouts against a scripted device: the request of
// each function, the status mappings of the setters, the outputs taken from
// scripted replies, the axis functions and the error message text.
#include "device_call_support.h"
#include "tavosim/commands.h"

#include <algorithm>
#include <functional>

namespace cmd = tavosim::cmd;

using namespace devtest;
using tavosim::Reply;

namespace {

// Fills n bytes that rise by one from first. The cast wraps past 0xFF, so Counting(24, 0xF0) runs
// 0xF0 to 0xFF and goes on with 0x00 to 0x07. Neighbouring bytes differ, so a shifted or dropped
// byte shows up in a comparison.
Bytes Counting(size_t n, uint8_t first = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

using Display = DeviceCall;

// ---- setters -----------------------------------------------------------------

struct SetterCase {
    const char *Name;
    uint32_t (*Call)(int32_t, int32_t);
    // The request code, used both to script the reply and to find the request in the device's log.
    uint32_t Code;
};

// The codes stand here as plain numbers, so the setters are held to fixed values and not to the
// constants of commands.h. ConnectionCalls() builds on this table too: a setter added here also
// runs through the handle and error frame tests, and its code must then join the list scripted
// there.
const SetterCase kSetters[] = {
    {"Set_MeasMode", TavoSet_MeasMode, 1550},
    {"Set_Datum", TavoSet_Datum, 1551},
    {"Set_Linear_Units", TavoSet_Linear_Units, 1552},
    {"Set_Angular_Units", TavoSet_Angular_Units, 1553},
    {"Set_Meas_Display", TavoSet_Meas_Display, 1554},
    {"Set_Display_Mode", TavoSet_Display_Mode, 1555},
};

TEST_F(Display, SettersSendTheLowByteOfTheirValue)
{
    for (const SetterCase &c : kSetters) {
        SCOPED_TRACE(c.Name);
        device.reply(c.Code, {0});
        // The reply scripted above serves all five values. 0x101 goes out as 0x01 and -2 as 0xFE:
        // the upper bytes are dropped without an error.
        for (int32_t value : {0, 1, 0x101, 0xFF, -2}) {
            // Clearing inside the loop leaves just this call's request in the log, which the exact
            // comparisons of Codes() and Sent() need.
            device.clearLog();
            EXPECT_EQ(c.Call(handle, value), 0u) << value;
            EXPECT_EQ(Codes(), std::vector<uint32_t>{c.Code});
            EXPECT_EQ(Sent(c.Code), std::vector<Bytes>{{static_cast<uint8_t>(value)}});
        }
    }
}

TEST_F(Display, SettersMapStatusOneToCantChangeMod)
{
    // Status 1 is the one value translated here; 2 and 3 come back as the plain number. Status 2
    // has a meaning of its own only for the compensation call tested below.
    const StatusCase statuses[] = {{0, 0}, {1, Tavo_CantChangeMod}, {2, 2}, {3, 3}};
    for (const SetterCase &c : kSetters)
        for (const StatusCase &s : statuses) {
            device.reply(c.Code, {s.status});
            EXPECT_EQ(c.Call(handle, 0x101), s.result) << c.Name << " status " << int(s.status);
        }
}

TEST_F(Display, CompensationTakesZeroOrOneAndMapsBothRefusals)
{
    // Unlike the setters, this call translates status 2 as well, to Tavo_TmpCmpEn. Status 3 still
    // passes through as a number.
    const StatusCase statuses[] = {{0, 0}, {1, Tavo_CantChangeMod}, {2, Tavo_TmpCmpEn}, {3, 3}};
    for (int32_t value : {0, 1})
        for (const StatusCase &s : statuses) {
            device.reply(cmd::SetCompensation, {s.status});
            device.clearLog();
            EXPECT_EQ(TavoEnable_TmpCompensation(handle, value), s.result) << int(s.status);
            EXPECT_EQ(Sent(cmd::SetCompensation),
                      std::vector<Bytes>{{static_cast<uint8_t>(value)}});
        }
    // Drops the requests of the accepted values, so that the count at the end covers the refused
    // ones alone.
    device.clearLog();
    // 0x100 has a low byte of 0 and would pass as a valid 0 if the value were cut to a byte before
    // the check. With handle 0 the result is still Tavo_ParamInvalid, not Tavo_InvalidHandle,
    // which fixes the order of the two checks.
    for (int32_t value : {2, 0x100, -1})
        for (int32_t h : {handle, 0}) // checked before the handle
            EXPECT_EQ(TavoEnable_TmpCompensation(h, value), Tavo_ParamInvalid) << value;
    EXPECT_EQ(device.requestCount(), 0u);
}

// ---- readouts ----------------------------------------------------------------

struct BlockCase {
    const char *Name;
    uint32_t (*Call)(int32_t, uint8_t *);
    uint32_t Code;
    // The number of bytes the function copies out, which is also the shortest reply it accepts.
    size_t Size;
};

const BlockCase kBlocks[] = {
    {"ReadInputs", TavoReadInputs, cmd::GetExtInputs, 16},
    {"ReadOutputs", TavoReadOutputs, cmd::GetExtOutputs, 16},
    {"ReadStatusBar", TavoReadStatusBar, cmd::GetStatusBar, 16},
    {"ReadStatusIndicator", TavoReadStatusIndicator, cmd::GetStatusIndicator, 16},
    {"GetDisplayedPosition", TavoGetDisplayedPosition, cmd::GetDisplayedPosition, 24},
};

TEST_F(Display, BlockReadoutsCopyTheirBytesUnchanged)
{
    for (const BlockCase &c : kBlocks) {
        SCOPED_TRACE(c.Name);
        // Starting at 0xF0 keeps 0xEE out of the reply for both sizes, 16 and 24, so a copied byte
        // can't be mistaken for the filler of the output buffer.
        const Bytes reply = Counting(c.Size, 0xF0);
        device.reply(c.Code, reply);
        device.clearLog();
        // The buffer is larger than the largest block. For a 16-byte block the bytes 16 to 39 must
        // still be 0xEE after the call, which shows a copy that runs too far.
        Bytes out(40, 0xEE);
        ASSERT_EQ(c.Call(handle, out.data()), 0u);
        // The inner braces are one empty payload: exactly one request without data is expected,
        // not an empty list of requests.
        EXPECT_EQ(Sent(c.Code), std::vector<Bytes>{{}});
        Bytes expected(40, 0xEE);
        std::copy(reply.begin(), reply.end(), expected.begin());
        EXPECT_EQ(out, expected);
    }
}

TEST_F(Display, ShortBlockRepliesAreRefusedWithoutCopying)
{
    // Size - 1 is the boundary, 15 or 23 bytes. The reply counts up from 1 and so never contains
    // 0xEE; even a partial copy before the length check would change the buffer.
    for (const BlockCase &c : kBlocks)
        for (size_t length : {size_t{0}, size_t{12}, c.Size - 1}) {
            device.reply(c.Code, Counting(length));
            Bytes out(40, 0xEE);
            EXPECT_EQ(c.Call(handle, out.data()), Tavo_IllegalParameter) << c.Name << " " << length;
            EXPECT_EQ(out, Bytes(40, 0xEE));
        }
}

TEST_F(Display, NumberOfAxesAndDisplayModeAreTakenUnsigned)
{
    // The top bit is set, so a count that passed through a signed or narrower type on its way
    // would come out different.
    device.reply(cmd::GetNumberAxis, ReplyBuilder().U32(0xFEDCBA98));
    uint32_t count = 0;
    ASSERT_EQ(TavoGetNumberOfConnectedAxis(handle, &count), 0u);
    EXPECT_EQ(count, 0xFEDCBA98u);

    for (uint8_t mode : {uint8_t{0}, uint8_t{3}, uint8_t{0xFF}}) {
        device.reply(cmd::GetDisplayMode, {mode});
        // The start value -5 can't come from an unsigned byte, so an output that was not written
        // is noticed. Mode 0xFF must arrive as 255, not as -1.
        int32_t out = -5;
        ASSERT_EQ(TavoGet_Display_Mode(handle, &out), 0u);
        EXPECT_EQ(out, mode);
    }
    // Three bytes are one short of the 32-bit count. The display mode below needs a single byte,
    // so there the empty reply is the short one.
    device.reply(cmd::GetNumberAxis, {1, 2, 3});
    EXPECT_EQ(TavoGetNumberOfConnectedAxis(handle, &count), Tavo_IllegalParameter);
    device.reply(cmd::GetDisplayMode, {});
    int32_t mode = 0;
    EXPECT_EQ(TavoGet_Display_Mode(handle, &mode), Tavo_IllegalParameter);
}

TEST_F(Display, TemperatureAndPositionInfoSignExtend)
{
    struct {
        uint16_t Status;
        // Travels as 48 bits and must return as the same 64-bit number. The cases take -1 and both
        // ends of the signed 48-bit range: without sign extension, -1 would come back as
        // 281474976710655.
        int64_t Value;
        // Status read as signed 16 bits: 0x8001 is 32769, and 32769 - 65536 gives -32767.
        int16_t ExpectedStatus;
    } const cases[] = {
        {0x8001, -1, -32767},
        {0x0000, -(int64_t{1} << 47), 0},
        {0x7FFF, (int64_t{1} << 47) - 1, 32767},
        {0x0002, 83968, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        device.reply(cmd::GetTemperature, ReplyBuilder().U16(c.Status).Pos48(c.Value));
        int16_t status = 0;
        int64_t value = 0;
        ASSERT_EQ(TavoGetTemperature(handle, &status, &value), 0u);
        EXPECT_EQ(status, c.ExpectedStatus);
        EXPECT_EQ(value, c.Value);

        // The position reply starts with the same eight bytes as the temperature reply, two of
        // status and six of value, followed by 24 info bytes that are handed on as they are: 32
        // bytes in all.
        const Bytes info = Counting(24, 0x40);
        ReplyBuilder reply;
        reply.U16(c.Status).Pos48(c.Value);
        reply.bytes.insert(reply.bytes.end(), info.begin(), info.end());
        device.reply(cmd::GetPositionInfo, reply);
        Bytes outInfo(24, 0);
        ASSERT_EQ(TavoGetPositionInfo(handle, &status, &value, outInfo.data()), 0u);
        EXPECT_EQ(status, c.ExpectedStatus);
        EXPECT_EQ(value, c.Value);
        EXPECT_EQ(outInfo, info);
    }
}

TEST_F(Display, ShortTemperatureAndPositionRepliesAreRefused)
{
    int16_t status = 0;
    int64_t value = 0;
    uint8_t info[24];
    // Two bytes and four bytes make six, two short of the eight that status and value take.
    device.reply(cmd::GetTemperature, ReplyBuilder().U16(1).U32(0));
    EXPECT_EQ(TavoGetTemperature(handle, &status, &value), Tavo_IllegalParameter);
    // 31 bytes, one short of a full reply: status and value are complete, yet the call is refused
    // because the last info byte is missing. The info array needs no start value, since the test
    // never reads it.
    device.reply(cmd::GetPositionInfo, Bytes(8 + 23, 0));
    EXPECT_EQ(TavoGetPositionInfo(handle, &status, &value, info), Tavo_IllegalParameter);
}

// ---- the error message -------------------------------------------------------

class ErrorMessage : public DeviceCall {
protected:
    // Refills the whole buffer before the call, so Buffer() afterwards tells written bytes from
    // untouched ones, which still hold '~'.
    uint32_t Read(uint32_t capacity)
    {
        std::fill(std::begin(buffer), std::end(buffer), '~');
        return TavoGetErrorMessage(handle, buffer, capacity);
    }
    // Takes the full 40 bytes by length, not up to the first zero, so the terminator and what lies
    // behind it can be compared. The array has no content until Read() has run, so Read() must
    // come first.
    std::string Buffer() const { return std::string(buffer, sizeof buffer); }

    char buffer[40];
};

// A message no longer than the capacity is copied exactly as sent; a longer one is cut to capacity
// - 1 bytes plus a terminator. So 36 bytes into a capacity of 36 arrive whole but without a
// terminating zero, while a capacity of 35 keeps 34 bytes and ends them with a zero.
TEST_F(ErrorMessage, MessagesAreCopiedOrCutAndTerminated)
{
    const std::string message = "Encoder X1: signal amplitude too low"; // 36 bytes
    struct {
        std::string Sent;
        uint32_t Capacity;
        std::string Expected; // the 40-byte buffer afterwards
    } const cases[] = {
        {message.substr(0, 25), 10, message.substr(0, 9) + '\0' + std::string(30, '~')},
        {message, 36, message + std::string(4, '~')}, // fits: nothing appended
        {message + '\0', 40, message + '\0' + std::string(3, '~')},
        {message, 35, message.substr(0, 34) + '\0' + std::string(5, '~')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Sent + " in " + std::to_string(c.Capacity));
        device.reply(cmd::GetError, Bytes(c.Sent.begin(), c.Sent.end()));
        device.clearLog();
        EXPECT_EQ(Read(c.Capacity), 0u);
        EXPECT_EQ(Sent(cmd::GetError), std::vector<Bytes>{{}});
        EXPECT_EQ(Buffer(), c.Expected);
    }
}

TEST_F(ErrorMessage, NoMessageIsReported)
{
    // A first byte of zero means no message, even if text follows it, as in the third reply. An
    // empty reply counts the same.
    for (const Bytes &reply : {Bytes{}, Bytes{0}, Bytes{0, 'x', 'y'}}) {
        device.reply(cmd::GetError, reply);
        EXPECT_EQ(Read(20), Tavo_NoErrorMessage) << reply.size();
    }
}

TEST_F(ErrorMessage, CapacityZeroWritesNothing)
{
    // With no room at all a waiting message still gives success, and the reply alone decides
    // between 0 and Tavo_NoErrorMessage. A caller can therefore ask whether there is a message
    // without supplying space for it.
    device.reply(cmd::GetError, {'E', 'r', 'r'});
    EXPECT_EQ(Read(0), 0u);
    EXPECT_EQ(Buffer(), std::string(40, '~'));
    device.reply(cmd::GetError, {0, 'r'});
    EXPECT_EQ(Read(0), Tavo_NoErrorMessage);
    device.reply(cmd::GetError, {});
    EXPECT_EQ(Read(0), Tavo_NoErrorMessage);
    EXPECT_EQ(Buffer(), std::string(40, '~'));
}

// ---- per axis ----------------------------------------------------------------

TEST_F(Display, RefModeIsTheAxisBitOfTheMask)
{
    // Runs through all eight combinations of three bits. Mask 5, binary 101, must give 1 for axis
    // 0, 0 for axis 1 and 1 for axis 2.
    for (uint8_t mask = 0; mask < 8; ++mask) {
        device.reply(cmd::GetRefMode, {mask});
        for (int32_t axis = 0; axis < 3; ++axis) {
            device.clearLog();
            int32_t active = -1;
            ASSERT_EQ(TavoGetRefMode(axes[axis], &active), 0u);
            EXPECT_EQ(active, (mask >> axis) & 1) << "mask " << int(mask) << " axis " << axis;
            // The request names no axis. The device answers for all of them, and the bit is picked
            // afterwards by the axis the handle belongs to.
            EXPECT_EQ(Sent(cmd::GetRefMode), std::vector<Bytes>{{}});
        }
    }
}

TEST_F(Display, RefModeReportsAFailedExchangeAndKeepsTheOutput)
{
    device.script(cmd::GetRefMode, Reply::ErrorFrame(0xC0000001u));
    // 7 is no possible result for a single bit, so the checks below show that neither the error
    // frame nor the empty reply touches the output.
    int32_t active = 7;
    EXPECT_EQ(TavoGetRefMode(axes[2], &active), Tavo_AccNotAllowed);
    EXPECT_EQ(active, 7);
    device.reply(cmd::GetRefMode, {});
    EXPECT_EQ(TavoGetRefMode(axes[2], &active), Tavo_IllegalParameter);
    EXPECT_EQ(active, 7);
}

TEST_F(Display, AxisInfoSendsTheChannelAndReportsAMissingAxis)
{
    // Only the first byte decides about a missing axis: 255 there gives Tavo_InvChannel, while 254
    // followed by two 255s is a success.
    struct {
        Bytes Reply;
        uint32_t Result;
    } const cases[] = {
        {{1, 2, 3}, 0},
        {{255, 0, 0}, Tavo_InvChannel},
        {{254, 255, 255}, 0},
        {{3, 1, 2, 9}, 0}, // bytes behind the three are ignored
    };
    for (const auto &c : cases)
        for (int32_t axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE("axis " + std::to_string(axis) + " reply " + std::to_string(c.Reply[0]));
            device.reply(cmd::GetAxisInfo, c.Reply);
            device.clearLog();
            int32_t interfaceType = -1, encoderType = -1, kind = -1;
            EXPECT_EQ(TavoGetAxisInfo(axes[axis], &interfaceType, &encoderType, &kind), c.Result);
            // The channel on the wire counts from 1, so the handle axes[0] sends 1 and axes[2]
            // sends 3.
            EXPECT_EQ(Sent(cmd::GetAxisInfo), std::vector<Bytes>{{static_cast<uint8_t>(axis + 1)}});
            // The outputs are filled even when the result is Tavo_InvChannel, and the bytes are
            // taken unsigned: 255 arrives as 255, not as -1.
            EXPECT_EQ(interfaceType, c.Reply[0]);
            EXPECT_EQ(encoderType, c.Reply[1]);
            EXPECT_EQ(kind, c.Reply[2]);
        }
    device.reply(cmd::GetAxisInfo, {1, 2});
    int32_t a = 0, b = 0, k = 0;
    EXPECT_EQ(TavoGetAxisInfo(axes[0], &a, &b, &k), Tavo_IllegalParameter);
}

// ---- handles and errors of the whole family ----------------------------------

struct Call {
    const char *Name;
    // Takes just the handle and supplies the other arguments itself, so functions with different
    // signatures can run in one loop.
    std::function<uint32_t(int32_t)> Run;
};

// The functions that take a connection handle. Their local outputs have no start value, because
// the tests using this list look at the result alone.
std::vector<Call> ConnectionCalls()
{
    std::vector<Call> calls;
    // The init capture copies the function pointer, so the stored closure doesn't depend on the
    // loop variable.
    for (const SetterCase &c : kSetters)
        calls.push_back({c.Name, [f = c.Call](int32_t h) { return f(h, 1); }});
    for (const BlockCase &c : kBlocks)
        calls.push_back({c.Name, [f = c.Call](int32_t h) {
                             // Must hold the largest Size in kBlocks, at present 24. A bigger
                             // block added there needs more room here.
                             uint8_t out[24];
                             return f(h, out);
                         }});
    calls.push_back(
        {"Enable_TmpCompensation", [](int32_t h) { return TavoEnable_TmpCompensation(h, 1); }});
    calls.push_back({"GetErrorMessage", [](int32_t h) {
                         char text[8];
                         return TavoGetErrorMessage(h, text, sizeof text);
                     }});
    calls.push_back({"GetNumberOfConnectedAxis", [](int32_t h) {
                         uint32_t n;
                         return TavoGetNumberOfConnectedAxis(h, &n);
                     }});
    calls.push_back({"Get_Display_Mode", [](int32_t h) {
                         int32_t m;
                         return TavoGet_Display_Mode(h, &m);
                     }});
    calls.push_back({"GetTemperature", [](int32_t h) {
                         int16_t s;
                         int64_t t;
                         return TavoGetTemperature(h, &s, &t);
                     }});
    calls.push_back({"GetPositionInfo", [](int32_t h) {
                         int16_t s;
                         int64_t p;
                         uint8_t info[24];
                         return TavoGetPositionInfo(h, &s, &p, info);
                     }});
    return calls;
}

// The functions that take an axis handle. They are kept apart from the others because each list
// must refuse the handles the other one accepts.
std::vector<Call> AxisCalls()
{
    return {
        {"GetRefMode",
         [](int32_t a) {
             int32_t active;
             return TavoGetRefMode(a, &active);
         }},
        {"GetAxisInfo",
         [](int32_t a) {
             int32_t i, e, k;
             return TavoGetAxisInfo(a, &i, &e, &k);
         }},
    };
}

TEST_F(Display, EveryFunctionPassesDeviceErrorFramesThrough)
{
    // Every code is scripted before the first call, so the lists need not carry the code of each
    // function. A function added to one of the lists needs its code here too, or no error frame
    // waits for its request.
    for (const uint32_t code :
         {1539u, 1540u, 1541u, 1542u, 1543u, 1544u, 1545u, 1546u, 1547u, 1548u, 1549u, 1550u, 1551u,
          1552u, 1553u, 1554u, 1555u, 1556u, 1563u})
        device.script(code, Reply::ErrorFrame(0xC0000000u));
    for (const Call &c : ConnectionCalls())
        EXPECT_EQ(c.Run(handle), Tavo_FuncNotSupp) << c.Name;
    for (const Call &c : AxisCalls())
        EXPECT_EQ(c.Run(axes[1]), Tavo_FuncNotSupp) << c.Name;
}

TEST_F(Display, HandlesOfTheWrongKindSendNothing)
{
    const int32_t port = Port();
    device.clearLog();
    for (const Call &c : ConnectionCalls())
        for (int32_t h : {0, 8193, axes[0], port})
            EXPECT_EQ(c.Run(h), Tavo_InvalidHandle) << c.Name << " on " << h;
    for (const Call &c : AxisCalls())
        for (int32_t h : {0, handle, port})
            EXPECT_EQ(c.Run(h), Tavo_InvalidHandle) << c.Name << " on " << h;
    // Kept to show that closing the connection also ends its axis handles: a handle that was valid
    // a moment ago must now give Tavo_InvalidHandle.
    const int32_t axis = axes[2];
    TavoClose(handle);
    handle = 0;
    // Clearing after TavoClose leaves the count below to the calls on the stale axis handle.
    device.clearLog();
    for (const Call &c : AxisCalls())
        EXPECT_EQ(c.Run(axis), Tavo_InvalidHandle) << c.Name;
    EXPECT_EQ(device.requestCount(), 0u);
}

} // namespace
