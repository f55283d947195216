// Front-panel keys, mode commands and the LCD record against a scripted
// device: the byte each function sends, what each reply status becomes, and
// how the LCD record is cut and terminated in the caller's buffer.
#include "device_call_support.h"
#include "tavosim/commands.h"

#include <algorithm>
#include <functional>

namespace cmd = tavosim::cmd;

using namespace devtest;
using tavosim::Reply;

namespace {

// A mode-command function, the code it sends and what Status 1 becomes.
struct ModeCase {
    const char *Name;
    // All mode functions take the connection handle alone, which lets one table drive every one of
    // them.
    uint32_t (*Call)(int32_t);
    uint8_t Code;
    // Three outcomes occur: an error of its own, the 1 passed on unchanged, or 0 for
    // Delete_SPC_Values, where Status 1 counts as success.
    uint32_t StatusOne;
};

// The codes run from 1 to 12 without a gap, and the three reference functions share one error.
// AllCalls and the missing-status test walk this table too, so a row added here is also checked
// for device errors, bad handles and empty replies.
const ModeCase kModeCases[] = {
    {"PresetCounter", TavoPresetCounter, 1, Tavo_CantPreset},
    {"ClearError", TavoClearError, 2, 1},
    {"LockKeypad", TavoLockKeypad, 3, Tavo_CantLockKeypad},
    {"ReleaseKeypad", TavoReleaseKeypad, 4, Tavo_CantReleaseKeypad},
    {"StartMeasurement", TavoStartMeasurement, 5, Tavo_CantStartMeasurement},
    {"StopMeasurement", TavoStopMeasurement, 6, Tavo_CantStoppMeasurement},
    {"Clear_RefStatus", TavoClear_RefStatus, 7, Tavo_CantChangeREFstatus},
    {"Start_Ref", TavoStart_Ref, 8, Tavo_CantChangeREFstatus},
    {"Stop_Ref", TavoStop_Ref, 9, Tavo_CantChangeREFstatus},
    {"Delete_SPC_Values", TavoDelete_SPC_Values, 10, 0},
    {"ClearEncoderError", TavoClearEncoderError, 11, 1},
    {"ClearLostTriggerErrors", TavoClearLostTriggerErrors, 12, 1},
};

using FrontPanel = DeviceCall;

TEST_F(FrontPanel, EachModeFunctionSendsItsCodeAndMapsStatusOne)
{
    for (const ModeCase &c : kModeCases) {
        SCOPED_TRACE(c.Name);
        // Only 1 is translated; 0, 2 and 0xFF must arrive as they are. 0xFF also shows that the
        // byte is widened without its sign, since a signed byte would become 0xFFFFFFFF.
        const StatusCase statuses[] = {{0, 0}, {1, c.StatusOne}, {2, 2}, {0xFF, 0xFF}};
        for (const StatusCase &s : statuses) {
            SCOPED_TRACE("status " + std::to_string(s.status));
            device.reply(cmd::TavoModeCmd, {s.status});
            // Cleared before each call, so that the frame count and the payload below belong to
            // this call alone.
            device.clearLog();
            EXPECT_EQ(c.Call(handle), s.result);
            // Exactly one frame, whose payload is the single mode byte.
            EXPECT_EQ(Codes(), std::vector<uint32_t>{cmd::TavoModeCmd});
            EXPECT_EQ(Sent(cmd::TavoModeCmd), std::vector<Bytes>{{c.Code}});
        }
    }
}

TEST_F(FrontPanel, SetKeySendsTheLowByteOfEveryKey)
{
    device.reply(cmd::TavoKeyCmd, {0});
    std::vector<int32_t> keys;
    for (int32_t k = 0; k <= 20; ++k)
        keys.push_back(k);
    // Values beyond a byte are cut, not refused: 0x112 sends 0x12, -1 sends 0xFF and 0x7FFFFF00
    // sends 0.
    keys.insert(keys.end(), {0x112, 0xFF, -1, 0x7FFFFF00});
    for (int32_t key : keys) {
        SCOPED_TRACE("key " + std::to_string(key));
        device.clearLog();
        EXPECT_EQ(TavoSetKey(handle, key), 0u);
        EXPECT_EQ(Sent(cmd::TavoKeyCmd), std::vector<Bytes>{{static_cast<uint8_t>(key & 0xFF)}});
    }
}

TEST_F(FrontPanel, SetKeyMapsStatusOneToKeyError)
{
    // Keys follow the rule of the mode commands: 1 gets a name, any other status is returned as
    // received.
    const StatusCase statuses[] = {{0, 0}, {1, Tavo_KeyError}, {2, 2}, {3, 3}};
    for (const StatusCase &s : statuses) {
        device.reply(cmd::TavoKeyCmd, {s.status});
        EXPECT_EQ(TavoSetKey(handle, 0x12), s.result) << int(s.status);
    }
}

// Calls of every function of this family, with the LCD read as one more.
std::vector<std::pair<const char *, std::function<uint32_t(int32_t)>>> AllCalls()
{
    // SetKey and the LCD read take more arguments than a handle, so lambdas fix the rest. That
    // gives every function one signature, and a test can loop over them without special cases.
    std::vector<std::pair<const char *, std::function<uint32_t(int32_t)>>> calls;
    for (const ModeCase &c : kModeCases)
        calls.emplace_back(c.Name, c.Call);
    calls.emplace_back("SetKey", [](int32_t h) { return TavoSetKey(h, 14); });
    calls.emplace_back("Get_LCD_Data", [](int32_t h) {
        // Eight bytes are enough, because the users of this list check the result and never the
        // text.
        uint8_t buffer[8];
        int32_t length = 0;
        return TavoGet_LCD_Data(h, buffer, sizeof buffer, &length);
    });
    return calls;
}

TEST_F(FrontPanel, TransportAndDeviceErrorsPassThrough)
{
    // An error frame replaces the normal reply, and its code decides the result: 0xC0000001
    // becomes Tavo_AccNotAllowed, 0xC0000000 becomes Tavo_FuncNotSupp.
    struct {
        Reply Answer;
        uint32_t Result;
    } const cases[] = {
        {Reply::ErrorFrame(0xC0000001u), Tavo_AccNotAllowed},
        {Reply::ErrorFrame(0xC0000000u), Tavo_FuncNotSupp},
    };
    for (const auto &[name, call] : AllCalls()) {
        SCOPED_TRACE(name);
        for (const auto &c : cases) {
            // Each function uses just one of the three commands, so all three get the same answer
            // and the loop need not know which one is sent.
            device.script(cmd::TavoModeCmd, c.Answer);
            device.script(cmd::TavoKeyCmd, c.Answer);
            device.script(cmd::Get_LCD_Data, c.Answer);
            EXPECT_EQ(call(handle), c.Result);
        }
    }
}

TEST_F(FrontPanel, AReplyWithoutItsStatusByteIsRefused)
{
    // An empty payload is a complete reply without a status, and it must not be read as status 0.
    // The LCD read is left out because an empty record is a valid answer there.
    device.reply(cmd::TavoModeCmd, {});
    device.reply(cmd::TavoKeyCmd, {});
    for (const ModeCase &c : kModeCases)
        EXPECT_EQ(c.Call(handle), Tavo_IllegalParameter) << c.Name;
    EXPECT_EQ(TavoSetKey(handle, 1), Tavo_IllegalParameter);
}

TEST_F(FrontPanel, HandlesOtherThanOpenConnectionsSendNothing)
{
    device.reply(cmd::TavoModeCmd, {0});
    device.reply(cmd::TavoKeyCmd, {0});
    // Fetched before the log is cleared, so whatever Port() sends is not counted. Both this handle
    // and axes[0] are open but of another kind, which makes the loop test the kind of a handle and
    // not only its existence.
    const int32_t port = Port();
    device.clearLog();
    for (const auto &[name, call] : AllCalls())
        for (int32_t h : {0, -1, 8193, axes[0], port})
            EXPECT_EQ(call(h), Tavo_InvalidHandle) << name << " on " << h;
    // The number is kept because handle is set to 0. A closed connection's number must be refused
    // like one that was never given out.
    const int32_t closed = handle;
    TavoClose(handle);
    handle = 0;
    device.clearLog();
    for (const auto &[name, call] : AllCalls())
        EXPECT_EQ(call(closed), Tavo_InvalidHandle) << name;
    EXPECT_EQ(device.requestCount(), 0u);
}

// ---- the LCD record ----------------------------------------------------------

class LcdData : public DeviceCall {
protected:
    // The letters A to Z repeat by position, so a shifted copy shows. Neither 0 nor 0xEE occurs
    // among them, which keeps record bytes apart from the terminator and the filler.
    static Bytes Record(size_t length)
    {
        Bytes record(length);
        for (size_t i = 0; i < length; ++i)
            record[i] = static_cast<uint8_t>('A' + i % 26);
        return record;
    }

    // A buffer of 160 bytes prefilled with 0xEE; the call gets `capacity`.
    uint32_t Read(uint32_t capacity)
    {
        std::fill(std::begin(buffer), std::end(buffer), 0xEE);
        // No length can be -7, so a call that forgets to store one is noticed.
        replyLength = -7;
        return TavoGet_LCD_Data(handle, buffer, capacity, &replyLength);
    }

    // Looks at all 160 bytes, not just at the capacity given to the call.
    bool Untouched() const
    {
        return std::all_of(std::begin(buffer), std::end(buffer),
                           [](uint8_t b) { return b == 0xEE; });
    }

    uint8_t buffer[160];
    int32_t replyLength = 0;
};

// The rule checked: a record that fits is copied without a terminator, a longer one fills the
// capacity and has its last byte replaced by NUL. The caller recognises a cut by a reported length
// above the capacity.
TEST_F(LcdData, RecordsAreCopiedOrCutAndTerminated)
{
    struct {
        size_t RecordLength;
        uint32_t Capacity;
    } const cases[] = {
        {120, 100}, // cut: 99 bytes and a NUL
        {48, 100},  // fits: 48 bytes, nothing behind them
        {100, 100}, // fits exactly: no NUL is added
        {101, 100}, // one byte too long
        {5, 1},     // room for the terminator alone
        {0, 100},   // an empty record
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.RecordLength) + ", capacity " +
                     std::to_string(c.Capacity));
        const Bytes record = Record(c.RecordLength);
        device.reply(cmd::Get_LCD_Data, record);
        device.clearLog();
        ASSERT_EQ(Read(c.Capacity), 0u);
        EXPECT_EQ(Codes(), std::vector<uint32_t>{cmd::Get_LCD_Data});
        EXPECT_EQ(Sent(cmd::Get_LCD_Data), std::vector<Bytes>{{}});
        EXPECT_EQ(replyLength, static_cast<int32_t>(c.RecordLength));
        // The expected image covers the whole buffer, so a write behind the capacity fails the
        // comparison. For 120 bytes into 100, it takes 100 record bytes, then byte 99 becomes NUL
        // and bytes 100 to 159 stay 0xEE. For 5 into 1, the only byte copied is overwritten by the
        // NUL.
        Bytes expected(std::begin(buffer), std::end(buffer));
        const size_t copied = std::min<size_t>(c.RecordLength, c.Capacity);
        std::fill(expected.begin(), expected.end(), 0xEE);
        std::copy_n(record.begin(), copied, expected.begin());
        if (c.RecordLength > c.Capacity)
            expected[c.Capacity - 1] = 0;
        EXPECT_EQ(Bytes(std::begin(buffer), std::end(buffer)), expected);
    }
}

TEST_F(LcdData, CapacityZeroWritesNothingAndTellsTheLength)
{
    // With capacity 0 there is no room even for the terminator, so the call serves as a query for
    // the length.
    device.reply(cmd::Get_LCD_Data, Record(47));
    EXPECT_EQ(Read(0), 0u);
    EXPECT_EQ(replyLength, 47);
    EXPECT_TRUE(Untouched());
}

TEST_F(LcdData, AFailedExchangeLeavesTheBufferAndReportsNoLength)
{
    // Shortened for the case without an answer, which has to wait until the timeout runs out.
    ASSERT_EQ(TavoSetTimeout(handle, 150), 0u);
    struct {
        const char *Name;
        Reply Answer;
        // The reset stands last because it ends the connection that the cases before it need.
        uint32_t Result;
    } const cases[] = {
        {"no answer", Reply::NoAnswer(), Tavo_ConnTimeout},
        {"refused", Reply::ErrorFrame(0xC0000001u), Tavo_AccNotAllowed},
        {"reset", Reply::CloseRst(), Tavo_ConnReset},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        device.script(cmd::Get_LCD_Data, c.Answer);
        EXPECT_EQ(Read(100), c.Result);
        // On failure the length is set to 0, so the -7 from Read must be gone although the buffer
        // keeps its filler.
        EXPECT_EQ(replyLength, 0);
        EXPECT_TRUE(Untouched());
    }
}

} // namespace
