// The command exchange on the wire against a scripted device: counters,
// segmentation, device error frames, time-outs, resets and closes.
#include "cmdtcp.h"
#include "command_table.h"
#include "commands.h"

#include "tavosim/scripted_device.h"
#include "tavosim/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace cmd = tavosim::cmd;

using namespace std::chrono_literals;
using tavosim::Reply;

namespace {

// A bare connection record on a command socket, without the open handshake.
class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn.LinkState = &conn.Link;
        conn.Interface = Tavo_GetTCPCommandInterface();
        ASSERT_EQ(Tavo_OpenSocket(device.addressHostOrder(), &conn.Link.Socket, 1000), 0u);
        ASSERT_EQ(TCP_SetTimeout(&conn.Link, 300), 0u);
    }
    void TearDown() override
    {
        if (conn.Link.Socket != Tavo_NoSocket)
            Tavo_CloseSocket(conn.Link.Socket);
    }

    // GetPosition on channel 1; fills status/position from the reply.
    uint32_t GetPosition(int32_t *payload = nullptr)
    {
        Command cmd(conn, Cmd_GetPosition);
        cmd.Set(0, 1);
        uint32_t r = cmd.Execute(payload);
        if (r == 0)
            r = cmd.Get(2, &position);
        return r;
    }

    static std::vector<uint8_t> PositionReply(int64_t pos)
    {
        std::vector<uint8_t> p(8, 0);
        SetPOS(p.data() + 2, pos);
        return p;
    }

    tavosim::ScriptedDevice device;
    Connection conn{};
    int64_t position = 0;
};

TEST_F(Transport, RequestFrameCarriesCodeLengthAndCounter)
{
    device.reply(cmd::GetPosition, PositionReply(-5));
    int32_t payload = -1;
    ASSERT_EQ(GetPosition(&payload), 0u);
    ASSERT_EQ(GetPosition(), 0u);
    EXPECT_EQ(payload, 8);
    EXPECT_EQ(position, -5);
    EXPECT_EQ(conn.Counter, 2);
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(log[i].frame.code, cmd::GetPosition);
        EXPECT_EQ(log[i].frame.length, 13u);
        EXPECT_EQ(log[i].frame.counter, i);
        EXPECT_EQ(log[i].frame.payload, std::vector<uint8_t>{1});
    }
}

TEST_F(Transport, StaleReplyIsSkipped)
{
    device.script(cmd::GetPosition, Reply::WithPayload(PositionReply(77)).stale());
    ASSERT_EQ(GetPosition(), 0u);
    EXPECT_EQ(position, 77);
}

TEST_F(Transport, LateReplyOfATimedOutRequestIsPassedOver)
{
    device.scriptOnce(cmd::GetPosition, Reply::WithPayload(PositionReply(1)).after(500ms));
    device.reply(cmd::GetPosition, PositionReply(2));
    EXPECT_EQ(GetPosition(), Tavo_ConnTimeout);
    EXPECT_EQ(conn.Link.LinkStatus, LinkStatus_Timeout);
    ASSERT_EQ(GetPosition(), 0u);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(conn.Link.LinkStatus, LinkStatus_Ok);
}

TEST_F(Transport, FramesSplitIntoSmallSegmentsAreAssembled)
{
    for (size_t chunk : {1u, 5u, 7u}) {
        device.script(cmd::GetPosition,
                      Reply::WithPayload(PositionReply(-4096)).chunked(chunk, 1ms));
        ASSERT_EQ(GetPosition(), 0u) << chunk;
        EXPECT_EQ(position, -4096);
    }
}

struct ErrorCase {
    const char *name;
    Reply reply;
    uint32_t result;
    int32_t status;
};

class TransportErrors : public Transport, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(TransportErrors, MapToResultAndLinkStatus)
{
    device.script(cmd::GetPosition, GetParam().reply);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetPosition(), GetParam().result);
    EXPECT_EQ(conn.Link.LinkStatus, GetParam().status);
    // No failure waits longer than the socket's time-out (300 ms) and a margin.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

std::vector<uint8_t> Frame(uint32_t code, uint32_t length, uint32_t counter)
{
    std::vector<uint8_t> f(12);
    SetU32(f.data(), code);
    SetU32(f.data() + 4, length);
    SetU32(f.data() + 8, counter);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportErrors,
    ::testing::Values(
        ErrorCase{"NotSupported", Reply::ErrorFrame(0xC0000000u), Tavo_FuncNotSupp, LinkStatus_Ok},
        ErrorCase{"Refused", Reply::ErrorFrame(0xC0000001u), Tavo_AccNotAllowed, LinkStatus_Ok},
        ErrorCase{"OtherCommand", Reply::RawBytes(Frame(1282u | 0x80000000u, 12, 0)),
                  Tavo_InvalidResponse, LinkStatus_Ok},
        ErrorCase{"Silence", Reply::NoAnswer(), Tavo_ConnTimeout, LinkStatus_Timeout},
        ErrorCase{"Reset", Reply::CloseRst(), Tavo_ConnReset, LinkStatus_PeerReset},
        ErrorCase{"OrderlyClose", Reply::CloseFin(), Tavo_ConnReset, LinkStatus_PeerReset},
        ErrorCase{"HalfAHeaderThenClose",
                  Reply::RawBytes({0x01, 0x05, 0x00, 0x80, 0x14}).thenClose(Reply::Close::Fin),
                  Tavo_ConnReset, LinkStatus_PeerReset},
        ErrorCase{"LengthAboveFrame", Reply::RawBytes(Frame(1281u | 0x80000000u, 1601, 0)),
                  Tavo_InvalidResponse, LinkStatus_Error},
        ErrorCase{"LengthBelowHeader", Reply::RawBytes(Frame(1281u | 0x80000000u, 11, 0)),
                  Tavo_InvalidResponse, LinkStatus_Error}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Transport, OversizedLengthNeverWritesPastTheResponseFrame)
{
    // A frame claiming 4000 bytes followed by that many bytes of 0xEE.
    std::vector<uint8_t> raw = Frame(1281u | 0x80000000u, 4000, 0);
    raw.resize(4000, 0xEE);
    device.script(cmd::GetPosition, Reply::RawBytes(raw));
    Command cmd(conn, Cmd_GetPosition);
    cmd.Set(0, 1);
    EXPECT_EQ(cmd.Execute(), Tavo_InvalidResponse);
    EXPECT_EQ(cmd.Buffer()->ResponseLength, 0);
    // The receive stays within the frame's room (the sanitizer builds see
    // a write beyond it); nothing of the bad frame is kept for later.
    EXPECT_EQ(conn.Link.KeptBytes, 0);
}

// Several frames, or a frame and the start of the next, arriving in one
// write: the bytes beyond the frame one receive completed are the start of
// what the next frame read gets.
struct OneWriteCase {
    const char *name;
    // The device's answers to the exchanges with counter 0 and 1.
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    int32_t keptAfterFirst;
};

class TransportOneWrite : public Transport, public ::testing::WithParamInterface<OneWriteCase> {};

std::vector<uint8_t> PositionFrame(uint32_t counter, int64_t pos)
{
    std::vector<uint8_t> f = Frame(cmd::GetPosition | 0x80000000u, 20, counter);
    f.resize(20, 0);
    SetPOS(f.data() + 14, pos);
    return f;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t> &v, size_t from, size_t to)
{
    return {v.begin() + static_cast<std::ptrdiff_t>(from),
            v.begin() + static_cast<std::ptrdiff_t>(to)};
}

TEST_P(TransportOneWrite, SurplusBytesStartTheNextFrame)
{
    const OneWriteCase &c = GetParam();
    device.scriptOnce(cmd::GetPosition, Reply::RawBytes(c.first));
    device.scriptOnce(cmd::GetPosition,
                      c.second.empty() ? Reply::NoAnswer() : Reply::RawBytes(c.second));
    ASSERT_EQ(GetPosition(), 0u);
    EXPECT_EQ(position, 100);
    EXPECT_EQ(conn.Link.KeptBytes, c.keptAfterFirst);
    ASSERT_EQ(GetPosition(), 0u);
    EXPECT_EQ(position, 101);
    EXPECT_EQ(conn.Link.KeptBytes, 0);
    EXPECT_EQ(conn.Link.LinkStatus, LinkStatus_Ok);
}

const std::vector<uint8_t> kUnsolicited = PositionFrame(77, -1);

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportOneWrite,
    ::testing::Values(
        // A late frame of an earlier exchange and the reply in one segment.
        OneWriteCase{"StaleFrameThenReply", Join({PositionFrame(9, -9), PositionFrame(0, 100)}),
                     Join({PositionFrame(8, -8), PositionFrame(1, 101)}), 0},
        // The reply and the first 7 bytes of a frame nobody asked for; its
        // rest comes before the next reply.
        OneWriteCase{"ReplyThenStartOfAnotherFrame",
                     Join({PositionFrame(0, 100), Slice(kUnsolicited, 0, 7)}),
                     Join({Slice(kUnsolicited, 7, 20), PositionFrame(1, 101)}), 7},
        // Header done, payload not: the next reply follows the payload's rest.
        OneWriteCase{"ReplyThenHeaderOfAnotherFrame",
                     Join({PositionFrame(0, 100), Slice(kUnsolicited, 0, 15)}),
                     Join({Slice(kUnsolicited, 15, 20), PositionFrame(1, 101)}), 15},
        // The next reply came early: the next exchange takes it without
        // waiting for the device, which stays silent.
        OneWriteCase{
            "TwoRepliesAtOnce", Join({PositionFrame(0, 100), PositionFrame(1, 101)}), {}, 20}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Transport, ReplyWithoutPayloadSucceeds)
{
    device.reply(100, {});
    Command cmd(conn, Cmd_CloseLink);
    int32_t payload = -1;
    EXPECT_EQ(cmd.Execute(&payload), 0u);
    EXPECT_EQ(payload, 0);
}

TEST_F(Transport, ResetCommandAwaitsNoReply)
{
    device.script(1, Reply::NoAnswer());
    conn.Link.LinkStatus = LinkStatus_Timeout;
    Command cmd(conn, Cmd_ResetTavo);
    cmd.Set(0, 0x5A);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cmd.Execute(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_EQ(conn.Link.LinkStatus, LinkStatus_Timeout);
    ASSERT_TRUE(device.waitForRequests(1, 2s));
    EXPECT_EQ(device.requests()[0].frame.payload, std::vector<uint8_t>{0x5A});
}

TEST_F(Transport, ReceiveOnlyCallForACommandWithoutReplyReadsNothing)
{
    // The link has seen a failure before; a receive would now wait for the
    // socket's time-out and record another one.
    device.reply(cmd::GetPosition, PositionReply(7));
    ASSERT_EQ(GetPosition(), 0u);
    conn.Link.LinkStatus = LinkStatus_Timeout;
    {
        Command cmd(conn, Cmd_ResetTavo);
        int32_t payload = -1;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(cmd.ExecuteNext(&payload), 0u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);
        EXPECT_EQ(payload, 0);
        EXPECT_EQ(cmd.Buffer()->ResponseLength, 0);
    }
    EXPECT_EQ(conn.Link.LinkStatus, LinkStatus_Timeout);
    EXPECT_EQ(conn.Counter, 2);
    EXPECT_EQ(device.requests().size(), 1u);
}

TEST_F(Transport, ClosedSocketSendsNothingAndFailsAsSendError)
{
    Tavo_CloseSocket(conn.Link.Socket);
    conn.Link.Socket = Tavo_NoSocket;
    EXPECT_EQ(GetPosition(), Tavo_SendError);
    EXPECT_EQ(conn.Link.LinkStatus, LinkStatus_Error);
    EXPECT_EQ(conn.Counter, 1);
}

TEST_F(Transport, PackagesCarryConsecutiveCounters)
{
    device.script(1557, Reply::Packages({{1, 2}, {3, 4, 5}}));
    Command cmd(conn, Cmd_Get_ParameterList);
    int32_t n = 0;
    ASSERT_EQ(cmd.Execute(&n), 0u);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(cmd.ExecuteNext(&n), 0u);
    EXPECT_EQ(n, 3);
    uint8_t data[3] = {};
    ASSERT_EQ(cmd.GetBytes(0, data, 3), 0u);
    EXPECT_EQ(data[2], 5);
    EXPECT_EQ(conn.Counter, 2);
}

// A long-lived connection passes 2^31 - 1 exchanges: the counter on the wire
// goes on to 0x80000000 and its reply is still matched.
TEST_F(Transport, CounterRunsOnPastTheSignedRange)
{
    device.reply(cmd::GetPosition, PositionReply(9));
    conn.Counter = INT32_MAX;
    ASSERT_EQ(GetPosition(), 0u);
    ASSERT_EQ(GetPosition(), 0u);
    EXPECT_EQ(position, 9);
    EXPECT_EQ(static_cast<uint32_t>(conn.Counter), 0x80000001u);
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].frame.counter, 0x7FFFFFFFu);
    EXPECT_EQ(log[1].frame.counter, 0x80000000u);
}

TEST(CommandInterface, WithoutInterfaceAnswersNotInitialized)
{
    Connection conn{};
    CommandBuffer *buffer = reinterpret_cast<CommandBuffer *>(8);
    EXPECT_EQ(CmdIF_InitializeCommand(&conn, Cmd_GetPosition, &buffer), Tavo_NotInitialized);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(CmdIF_ExecuteCommand(nullptr, nullptr, nullptr), Tavo_NotInitialized);
    Command cmd(conn, Cmd_GetPosition);
    EXPECT_EQ(cmd.Set(0, 1).Execute(), Tavo_NotInitialized);
}

} // namespace
