/*
 * Runs a ScriptedDevice inside the test process and talks to it over loopback with RawClient, so
 * the assertions look at frames and bytes as they cross the stream. Replies are scripted by
 * request code, and a client's request picks one. The device works alongside the test's thread, so
 * before its log or counts are read, a reply, a closed connection or one of its waitFor calls
 * shows that it has got that far.
 */
#include "tavosim/scripted_device.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>

#include "raw_client.h"
#include "tavosim/commands.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;
using tavosim::Reply;
using tavosim::ScriptedDevice;

// Every test gets a fresh device with an empty script and log. As a member it outlives the
// clients, which are locals of the test bodies and close first.
class ScriptedDeviceTest : public ::testing::Test {
protected:
    ScriptedDevice device;
};

TEST_F(ScriptedDeviceTest, ReplyCarriesCodeBitAndRequestCounter)
{
    device.reply(cmd::GetInterfaceVersion, {0x00, 0x00, 0x04, 0x01});
    RawClient c(device.address());
    ASSERT_TRUE(c.send(cmd::GetInterfaceVersion, 41));
    auto f = c.receive();
    ASSERT_TRUE(f);
    // The reply repeats the request code with the top bit set. Its length of 16 is the 12-byte
    // header plus the 4 scripted bytes.
    EXPECT_EQ(f->code, cmd::GetInterfaceVersion | 0x80000000u);
    EXPECT_EQ(f->length, 16u);
    EXPECT_EQ(f->counter, 41u);
    EXPECT_EQ(f->payload, (Bytes{0x00, 0x00, 0x04, 0x01}));
}

TEST_F(ScriptedDeviceTest, UnscriptedCodeGetsNotSupportedErrorFrame)
{
    RawClient c(device.address());
    auto f = c.call(777, {1, 2, 3});
    ASSERT_TRUE(f);
    // The error code stands in place of the request code 777, and the three request bytes are not
    // echoed: 12 is a bare header. The counter is 0 because this is the client's first call().
    EXPECT_EQ(f->code, 0xC0000000u);
    EXPECT_EQ(f->length, 12u);
    EXPECT_EQ(f->counter, 0u);
}

TEST_F(ScriptedDeviceTest, ScriptedErrorFrame)
{
    device.script(cmd::RequestMaster, Reply::ErrorFrame(0xC0000001u));
    RawClient c(device.address());
    auto f = c.call(cmd::RequestMaster);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, 0xC0000001u);
    EXPECT_EQ(f->payload.size(), 0u);
}

TEST_F(ScriptedDeviceTest, LogRecordsEveryRequestWithClientIndex)
{
    device.reply(cmd::TestConnection, {});
    RawClient a(device.address());
    ASSERT_TRUE(a.call(cmd::TestConnection, {9}));
    RawClient b(device.address());
    ASSERT_TRUE(b.call(cmd::TestConnection, {7, 8}));
    // Code 501 has no script but is logged like the others. It is a's second call, so its counter
    // is 1, whatever b has sent on its own connection.
    ASSERT_TRUE(a.call(501));
    ASSERT_TRUE(device.waitForRequests(3, 2s));
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 3u);
    // Clients are numbered from 0 in the order they connect. Since a has its reply before b
    // connects, the order of indexes and log entries is certain.
    EXPECT_EQ(log[0].client, 0u);
    EXPECT_EQ(log[0].frame.payload, Bytes{9});
    EXPECT_EQ(log[1].client, 1u);
    EXPECT_EQ(log[1].frame.length, 14u);
    EXPECT_EQ(log[2].client, 0u);
    EXPECT_EQ(log[2].frame.code, 501u);
    EXPECT_EQ(log[2].frame.counter, 1u);
    device.clearLog();
    EXPECT_EQ(device.requestCount(), 0u);
    EXPECT_TRUE(device.requests().empty());
}

TEST_F(ScriptedDeviceTest, LogLimitKeepsTheLatestFrames)
{
    device.setLogLimit(2);
    RawClient c(device.address());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(c.call(600 + static_cast<uint32_t>(i)));
    // Codes 600 to 604 went in, so a limit of two leaves 603 and 604. The request count is not cut
    // by the limit and still says 5.
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].frame.code, 603u);
    EXPECT_EQ(log[1].frame.code, 604u);
    EXPECT_EQ(device.requestCount(), 5u);
}

TEST_F(ScriptedDeviceTest, RawBytesGoOutVerbatim)
{
    // Two frames with different counters and a stray byte do not make a proper reply, so receiving
    // these 27 bytes unchanged shows that the device neither parses nor repairs them.
    Bytes raw;
    tavosim::AppendFrame(raw, 0x80000500u, 0, Bytes{1});
    tavosim::AppendFrame(raw, 0x80000500u, 5, Bytes{2});
    raw.push_back(0xEE);
    device.script(cmd::TestConnection, Reply::RawBytes(raw));
    RawClient c(device.address());
    ASSERT_TRUE(c.send(cmd::TestConnection, 5));
    EXPECT_EQ(c.receiveBytes(raw.size()), raw);
}

TEST_F(ScriptedDeviceTest, StaleReplyComesFirstWithCounterMinusOne)
{
    device.script(cmd::GetPosition, Reply::WithPayload({1, 2}).stale());
    RawClient c(device.address());
    ASSERT_TRUE(c.send(cmd::GetPosition, 10, {1}));
    auto stale = c.receive();
    auto real = c.receive();
    ASSERT_TRUE(stale && real);
    // One request with counter 10 brings two frames with the same payload, first 9 and then 10. A
    // client that took the first frame without looking at its counter would take the stale one.
    EXPECT_EQ(stale->counter, 9u);
    EXPECT_EQ(real->counter, 10u);
    EXPECT_EQ(stale->payload, real->payload);
}

TEST_F(ScriptedDeviceTest, PackagesCarryConsecutiveCounters)
{
    device.script(cmd::Get_ParameterList,
                  Reply::Packages({{0, 0, 1, 3}, {0, 0, 2, 3}, {0, 0, 3, 3}}));
    RawClient c(device.address());
    ASSERT_TRUE(c.send(cmd::Get_ParameterList, 20));
    for (uint32_t k = 0; k < 3; ++k) {
        auto f = c.receive();
        ASSERT_TRUE(f);
        // A single request with counter 20 is answered by counters 20, 21 and 22, while the third
        // payload byte runs from 1 to 3.
        EXPECT_EQ(f->counter, 20 + k);
        EXPECT_EQ(f->payload[2], k + 1);
    }
}

TEST_F(ScriptedDeviceTest, DelayedReplyArrivesOnlyAfterTheDelay)
{
    device.script(cmd::TestConnection, Reply::WithPayload({5}).after(400ms));
    RawClient c(device.address());
    ASSERT_TRUE(c.send(cmd::TestConnection, 0));
    // 50 ms lies well inside the 400 ms delay. This receive takes no byte off the stream when it
    // times out, so the next one still starts at the beginning of a frame.
    EXPECT_FALSE(c.receive(50ms));
    auto f = c.receive(3s);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->payload, Bytes{5});
}

TEST_F(ScriptedDeviceTest, SilenceSendsNothingAndKeepsTheConnection)
{
    device.script(cmd::TestConnection, Reply::NoAnswer());
    device.reply(501, {1});
    RawClient c(device.address());
    ASSERT_TRUE(c.send(cmd::TestConnection, 0));
    EXPECT_FALSE(c.receive(100ms));
    // An answer on the same connection shows that only the reply was withheld. 501 is 0x1F5, and
    // with the reply bit it becomes 0x800001F5.
    auto f = c.call(501);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, 0x800001F5u);
}

TEST_F(ScriptedDeviceTest, FinAndRstClose)
{
    device.script(100, Reply::CloseFin());
    device.script(101, Reply::CloseRst());
    {
        RawClient c(device.address());
        ASSERT_TRUE(c.send(100, 0));
        EXPECT_EQ(c.waitClosed(), 0);
    }
    {
        RawClient c(device.address());
        ASSERT_TRUE(c.send(101, 0));
        EXPECT_EQ(c.waitClosed(), ECONNRESET);
    }
    EXPECT_TRUE(device.waitForDisconnects(2, 2s));
}

TEST_F(ScriptedDeviceTest, ReplyThenCloseDeliversTheReplyFirst)
{
    device.script(100, Reply::WithPayload({}).thenClose(Reply::Close::Fin));
    RawClient c(device.address());
    auto f = c.call(100);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, 0x80000064u);
    EXPECT_EQ(c.waitClosed(), 0);
}

TEST_F(ScriptedDeviceTest, ChunkedReplyArrivesInPieces)
{
    device.script(cmd::TestConnection,
                  Reply::WithPayload({1, 2, 3, 4, 5, 6, 7, 8}).chunked(5, 100ms));
    RawClient c(device.address());
    ASSERT_TRUE(c.send(cmd::TestConnection, 3));
    // The first piece is alone on the stream until the pause is over.
    EXPECT_EQ(c.receiveBytes(6, 60ms).size(), 5u);
    // The whole frame is 20 bytes, 12 of header and 8 of payload. After the first piece of 5 there
    // are 15 left, and the last of them is payload byte 8.
    Bytes rest = c.receiveBytes(15, 3s);
    ASSERT_EQ(rest.size(), 15u);
    EXPECT_EQ(rest.back(), 8);
}

TEST_F(ScriptedDeviceTest, WrongLengthFieldIsSentAsScripted)
{
    device.script(cmd::TestConnection, Reply::WithPayload({1, 2}).withLength(3000));
    RawClient c(device.address());
    ASSERT_TRUE(c.send(cmd::TestConnection, 0));
    // receive() would believe the length and wait for 2988 payload bytes, so the stream is read
    // raw: 12 header bytes and the 2 that were really sent.
    Bytes b = c.receiveBytes(14);
    ASSERT_EQ(b.size(), 14u);
    EXPECT_EQ(tavosim::GetU32(b, 4), 3000u);
}

TEST_F(ScriptedDeviceTest, OnceRepliesComeBeforeThePersistentOne)
{
    device.reply(958, {0});
    device.scriptOnce(958, Reply::WithPayload({1}));
    device.scriptOnce(958, Reply::ErrorFrame(0xC0000001u));
    RawClient c(device.address());
    // The one-time replies are used up in the order they were queued, although the persistent one
    // was set before them. The fourth call shows that the persistent reply is not used up.
    EXPECT_EQ(c.call(958)->payload, Bytes{1});
    EXPECT_EQ(c.call(958)->code, 0xC0000001u);
    EXPECT_EQ(c.call(958)->payload, Bytes{0});
    EXPECT_EQ(c.call(958)->payload, Bytes{0});
}

TEST_F(ScriptedDeviceTest, CallbackDecidesPerRequest)
{
    // Registered by number but called by name below, so this holds only while cmd::TestConnection
    // is 500.
    device.onRequest(500, [](const tavosim::Frame &f) { return Reply::WithPayload(f.payload); });
    RawClient c(device.address());
    EXPECT_EQ(c.call(cmd::TestConnection, {4, 5, 6})->payload, (Bytes{4, 5, 6}));
    EXPECT_EQ(c.call(cmd::TestConnection, {})->payload, Bytes{});
}

TEST_F(ScriptedDeviceTest, FallbackSeesTheClientAndAnswersUnscriptedCodes)
{
    device.reply(1, {42});
    // The payload is the index of the asking client, so a gets 0 and b gets 1 for the same code.
    // Code 1 has a script of its own and does not come here.
    device.setFallback([](const tavosim::Frame &, const tavosim::ClientInfo &who, Reply &r) {
        r.payload = {static_cast<uint8_t>(who.index)};
    });
    RawClient a(device.address());
    RawClient b(device.address());
    ASSERT_TRUE(device.waitForClients(2, 2s));
    EXPECT_EQ(a.call(1)->payload, Bytes{42});
    EXPECT_EQ(a.call(2)->payload, Bytes{0});
    EXPECT_EQ(b.call(2)->payload, Bytes{1});
}

TEST_F(ScriptedDeviceTest, FramesSplitAndJoinedOnTheStreamAreAllAnswered)
{
    device.reply(cmd::TestConnection, {});
    RawClient c(device.address());
    Bytes two;
    tavosim::AppendFrame(two, cmd::TestConnection, 1, Bytes{1});
    tavosim::AppendFrame(two, cmd::TestConnection, 2, Bytes{});
    // The cut after 5 bytes falls inside the length field of the first header. The second write
    // then carries the rest of that frame and the whole of the next, so the device has to both
    // wait for more and go on with what is left over.
    ASSERT_TRUE(c.sendRaw(Bytes(two.begin(), two.begin() + 5)));
    ASSERT_TRUE(device.waitForClients(1, 2s));
    ASSERT_TRUE(c.sendRaw(Bytes(two.begin() + 5, two.end())));
    EXPECT_EQ(c.receive()->counter, 1u);
    EXPECT_EQ(c.receive()->counter, 2u);
}

TEST_F(ScriptedDeviceTest, ImpossibleLengthEndsTheConnection)
{
    // 11 is shorter than the header itself, and 1601 is refused as too long. The length is stored
    // low byte first: 1601 is 0x0641, so bad[4] is 0x41 and bad[5] is 0x06.
    for (uint32_t length : {11u, 1601u}) {
        RawClient c(device.address());
        Bytes bad = {0xF4, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        bad[4] = static_cast<uint8_t>(length);
        bad[5] = static_cast<uint8_t>(length >> 8);
        ASSERT_TRUE(c.sendRaw(bad));
        // Either way of closing will do here; just -1, a connection still open at the timeout,
        // fails.
        EXPECT_NE(c.waitClosed(), -1) << length;
    }
    EXPECT_EQ(device.requestCount(), 0u);
}

TEST_F(ScriptedDeviceTest, ClientsAndDisconnectsAreCounted)
{
    {
        RawClient a(device.address());
        RawClient b(device.address());
        ASSERT_TRUE(device.waitForClients(2, 2s));
        EXPECT_EQ(device.clientCount(), 2u);
        const auto list = device.clients();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].localIp, device.addressHostOrder());
        EXPECT_EQ(list[0].localPort, 1050);
        // The remote port is the client's own port, which ties entry 0 to a and entry 1 to b.
        EXPECT_EQ(list[0].remotePort, a.localPort());
        EXPECT_EQ(list[1].remotePort, b.localPort());
    }
    EXPECT_TRUE(device.waitForDisconnect(2s));
    EXPECT_EQ(device.acceptedCount(), 2u);
    EXPECT_EQ(device.disconnectCount(), 2u);
}

TEST_F(ScriptedDeviceTest, CloseClientFromTheDeviceSide)
{
    RawClient a(device.address());
    RawClient b(device.address());
    ASSERT_TRUE(device.waitForClients(2, 2s));
    // The second argument picks the way of closing, true for RST and false for FIN. Client 0 keeps
    // its index after client 1 is dropped, and an index nobody has returns false.
    EXPECT_TRUE(device.closeClient(1, true));
    EXPECT_EQ(b.waitClosed(), ECONNRESET);
    EXPECT_TRUE(device.closeClient(0, false));
    EXPECT_EQ(a.waitClosed(), 0);
    EXPECT_FALSE(device.closeClient(7, false));
}

TEST_F(ScriptedDeviceTest, ConnectionsBeyondTheLimitAreClosed)
{
    device.setMaxClients(1);
    RawClient a(device.address());
    // Makes sure that a holds the one place before b asks for it.
    ASSERT_TRUE(device.waitForClients(1, 2s));
    RawClient b(device.address());
    // The refused client sees an orderly FIN and is left out of acceptedCount(), while a stays
    // connected.
    EXPECT_EQ(b.waitClosed(), 0);
    EXPECT_EQ(device.acceptedCount(), 1u);
    EXPECT_EQ(a.waitClosed(100ms), -1);
}

TEST_F(ScriptedDeviceTest, RestartDropsClientsAndListensAgain)
{
    device.reply(cmd::TestConnection, {});
    RawClient a(device.address());
    ASSERT_TRUE(device.waitForClients(1, 2s));
    // The callback writes to this local by reference, so it is read only after waitForListening()
    // has shown the restart to be over.
    bool ran = false;
    device.restart(200ms, [&] { ran = true; });
    EXPECT_EQ(a.waitClosed(), 0);
    ASSERT_TRUE(device.waitForListening(3s));
    EXPECT_TRUE(ran);
    RawClient b(device.address());
    ASSERT_TRUE(b.connected());
    EXPECT_TRUE(b.call(cmd::TestConnection));
}

TEST_F(ScriptedDeviceTest, TakenAddressMovesToTheNextOne)
{
    // Asks for the address that the fixture's device already holds; construction still succeeds,
    // one address further on.
    ScriptedDevice second(device.address());
    EXPECT_NE(second.address(), device.address());
    EXPECT_EQ(second.address(), tavosim::NextLoopbackAddress(device.address()));
    RawClient c(second.address());
    EXPECT_TRUE(c.connected());
}

TEST_F(ScriptedDeviceTest, DatagramsFromTheDeviceAddressOrAnother)
{
    UdpReceiver rx;
    ASSERT_TRUE(device.sendDatagram(0x7F000001u, rx.port(), Bytes(50, 7)));
    auto d = rx.receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes, Bytes(50, 7));
    EXPECT_EQ(d->fromIp, device.addressHostOrder());
    const std::string other = tavosim::UniqueLoopbackAddress();
    ASSERT_TRUE(device.sendDatagramFrom(other, 0x7F000001u, rx.port(), Bytes(3, 1)));
    d = rx.receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->fromIp, tavosim::ParseIPv4(other));
}

TEST(ScriptedDeviceLifetime, DestructorEndsBusyClientsWithoutHanging)
{
    // Held by pointer so that the destructor runs at a chosen line, while the client is still
    // there to watch the connection end.
    auto device = std::make_unique<ScriptedDevice>();
    device->script(cmd::TestConnection, Reply::WithPayload({1}).after(60s));
    RawClient c(device->address());
    ASSERT_TRUE(c.send(cmd::TestConnection, 0));
    // The request must have reached the device first, or there would be no pending delay for the
    // destructor to break off.
    ASSERT_TRUE(device->waitForRequests(1, 2s));
    device.reset(); // must not wait for the minute of delay
    EXPECT_EQ(c.waitClosed(), 0);
}

} // namespace
