// Identity, versions, the link commands, reset, the master role and the
// stream switch, over raw sockets.
#include <tavolink.h>

#include "emu_fixture.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;

// Sends raw link commands to an emulated device over real connections and checks the code, length
// and payload of the replies. The fixture's client is one connection, and tests about shared state
// open a second RawClient to the same device. The master role ties them together: one connection
// holds it at a time, and the stream settings are accepted from that holder alone. Releasing the
// role, dropping the connection or resetting the device frees it, so later steps depend on earlier
// ones.
class LinkTest : public EmulatorTest {};

TEST_F(LinkTest, VersionsAndIdentity)
{
    EXPECT_EQ(tavosim::GetU32(payload(cmd::GetInterfaceVersion), 0), 0x01040000u);
    Bytes v = payload(cmd::GetVersion, {0});
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(tavosim::GetU32(v, 0), 12345u);
    EXPECT_EQ(status8(cmd::IdentifyTavo, {1}), 0);
    EXPECT_EQ(status8(cmd::IdentifyTavo, {2}), 1);
}

TEST_F(LinkTest, ConfiguredVersionsAreReported)
{
    tavosim::DeviceConfig c = StillConfig();
    c.firmware = 1234;
    c.interfaceVersion = 0x01030000;
    tavosim::Emulator other(c);
    RawClient rc(other.address());
    EXPECT_EQ(tavosim::GetU32(rc.call(cmd::GetInterfaceVersion)->payload, 0), 0x01030000u);
    EXPECT_EQ(tavosim::GetU32(rc.call(cmd::GetVersion, {0})->payload, 0), 1234u);
}

TEST_F(LinkTest, TestConnectionEchoes)
{
    Bytes data(1588);
    // The factor 7 is odd, so the byte pattern repeats only every 256 bytes; i = 37 gives 259,
    // stored as 3.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(payload(cmd::TestConnection, data), data);
    EXPECT_EQ(payload(cmd::TestConnection, {}), Bytes{});
}

TEST_F(LinkTest, CommandsTheLibraryDoesNotSendAndUnknownCodesAreNotSupported)
{
    for (uint32_t code : {950u, 951u, 977u, 979u, 948u, 984u, 980u, 989u, 990u, 978u, 983u, 987u,
                          0u, 3u, 131u, 999u, 1566u, 0x7FFFFFFFu}) {
        auto f = call(code, {1});
        EXPECT_EQ(f.code, 0xC0000000u) << code;
        EXPECT_EQ(f.length, 12u) << code;
    }
}

TEST_F(LinkTest, CloseLinkAnswersThenCloses)
{
    auto f = call(cmd::CloseLink);
    EXPECT_EQ(f.code, 0x80000064u);
    EXPECT_EQ(f.length, 12u);
    // waitClosed gives -1 while the connection stays open, as the wrong-key test below expects, so
    // 0 here shows that the device really closed it.
    EXPECT_EQ(client->waitClosed(), 0);
}

TEST_F(LinkTest, MasterRoleIsHeldByOneClientAtATime)
{
    RawClient other(emu->address());
    EXPECT_EQ(status32(cmd::RequestMaster), 0u);
    EXPECT_EQ(status32(cmd::RequestMaster), 0u); // asked again before every mode change
    EXPECT_EQ(tavosim::GetU32(other.call(cmd::RequestMaster)->payload, 0), Tavo_AccNotAllowed);
    // A release from a client that does not hold the role must not free it, and the next line
    // shows that the holder still had it to give back.
    EXPECT_EQ(tavosim::GetU32(other.call(cmd::ReleaseMaster)->payload, 0), Tavo_AccNotAllowed);
    EXPECT_EQ(status32(cmd::ReleaseMaster), 0u);
    EXPECT_EQ(tavosim::GetU32(other.call(cmd::RequestMaster)->payload, 0), 0u);
    EXPECT_EQ(status32(cmd::RequestMaster), Tavo_AccNotAllowed);
}

TEST_F(LinkTest, MasterRoleEndsWithItsConnection)
{
    {
        RawClient other(emu->address());
        ASSERT_EQ(tavosim::GetU32(other.call(cmd::RequestMaster)->payload, 0), 0u);
        EXPECT_EQ(status32(cmd::RequestMaster), Tavo_AccNotAllowed);
    }
    // The device notices the closed connection in its own time, so asking for the role at once
    // could still be refused.
    ASSERT_TRUE(
        emu->waitForModel([](const tavosim::DeviceModel &m) { return !m.state.master; }, 2s));
    EXPECT_EQ(status32(cmd::RequestMaster), 0u);
}

Bytes Dest(uint32_t ip, uint16_t port)
{
    Bytes b = U32(ip);
    tavosim::PutU16(b, port);
    return b;
}

TEST_F(LinkTest, StreamDestinationIsChecked)
{
    EXPECT_EQ(call(cmd::SetDestIPforSoftRT, Dest(0x7F000001u, 2000)).code,
              0xC0000001u); // not master
    ASSERT_EQ(status32(cmd::RequestMaster), 0u);
    // The refusals have their own statuses: 3 for an address ending in 255, 4 for port 0, 2 for
    // address 0. The stream is still off here; once it runs, even a valid new destination gets 5.
    EXPECT_EQ(status8(cmd::SetDestIPforSoftRT, Dest(0xFFFFFFFFu, 2000)), 3);
    EXPECT_EQ(status8(cmd::SetDestIPforSoftRT, Dest(0x7F0000FFu, 2000)), 3);
    EXPECT_EQ(status8(cmd::SetDestIPforSoftRT, Dest(0x7F000001u, 0)), 4);
    EXPECT_EQ(status8(cmd::SetDestIPforSoftRT, Dest(0, 2000)), 2);
    EXPECT_EQ(status8(cmd::SetDestIPforSoftRT, Dest(0x7F000001u, 2000)), 0);
    EXPECT_EQ(status8(cmd::EnDisableSoftRT, {1}), 0);
    EXPECT_EQ(status8(cmd::EnDisableSoftRT, {1}), 0); // already on: accepted, nothing changes
    EXPECT_EQ(status8(cmd::SetDestIPforSoftRT, Dest(0x7F000001u, 2001)), 5);
    EXPECT_EQ(status8(cmd::GetEncChannelData, {1}), 4);
    EXPECT_EQ(status8(cmd::EnDisableSoftRT, {0}), 0);
    // Encoder channel data is refused with status 4 while the stream is on, so the 36 bytes are
    // asked for after the switch-off.
    EXPECT_EQ(payload(cmd::GetEncChannelData, {1}).size(), 36u);
}

TEST_F(LinkTest, StreamSwitchNeedsTheMasterRole)
{
    RawClient other(emu->address());
    ASSERT_EQ(status32(cmd::RequestMaster), 0u);
    ASSERT_EQ(status8(cmd::SetDestIPforSoftRT, Dest(0x7F000001u, 2000)), 0);
    // Asked with the stream off and again below with it on, so that the second client is seen to
    // be refused both starting and stopping it.
    EXPECT_EQ(other.call(cmd::EnDisableSoftRT, {1})->payload, Bytes{1});
    EXPECT_EQ(status8(cmd::EnDisableSoftRT, {1}), 0);
    EXPECT_EQ(other.call(cmd::EnDisableSoftRT, {0})->payload, Bytes{1});
}

TEST_F(LinkTest, ResetWithAWrongKeyIsIgnored)
{
    // Flipping the low eight bits guarantees a byte that differs from the key. It goes out with
    // send() because silence is the expected answer.
    ASSERT_TRUE(client->send(cmd::ResetTavo, 0, {static_cast<uint8_t>(TAVO_RESET_KEY ^ 0xFF)}));
    EXPECT_FALSE(client->receive(150ms));
    RawClient probe(emu->address());
    EXPECT_TRUE(probe.call(cmd::GetInterfaceVersion));
    EXPECT_EQ(client->waitClosed(50ms), -1);
}

TEST_F(LinkTest, ResetDropsConnectionsRestoresPowerOnStateAndListensAgain)
{
    RawClient other(emu->address());
    // Clearing the counter, taking the role and naming the host leave three marks; the checks
    // after the reset show the first two gone and the name kept.
    ASSERT_EQ(status8(cmd::ClrPosCounter, {1}), 0);
    ASSERT_EQ(status32(cmd::RequestMaster), 0u);
    ASSERT_EQ(status8(cmd::SetHostname, Bytes{'l', 'a', 'b', '1', 0}), 0);
    ASSERT_TRUE(client->send(cmd::ResetTavo, 9, {static_cast<uint8_t>(TAVO_RESET_KEY)}));
    EXPECT_FALSE(client->receive(50ms)); // no reply
    EXPECT_NE(client->waitClosed(), -1);
    EXPECT_NE(other.waitClosed(), -1);
    ASSERT_TRUE(emu->device().waitForListening(3s));
    RawClient again(emu->address());
    ASSERT_TRUE(again.connected());
    auto pos = again.call(cmd::GetPosition, {1});
    ASSERT_TRUE(pos);
    // Positions count 4096 steps per unit, so a position of 10 reads 40960; the value starts after
    // two leading bytes.
    EXPECT_EQ(tavosim::GetPos48(pos->payload, 2), 4096 * 10); // counter no longer cleared
    EXPECT_EQ(tavosim::GetU32(again.call(cmd::RequestMaster)->payload, 0), 0u);
    auto host = again.call(cmd::GetHostname);
    EXPECT_EQ(host->payload, (Bytes{'l', 'a', 'b', '1', 0})); // stored settings survive
}

// A reset delay far longer than the test: the device must stay away for all
// of it, and must still stop at once when it is shut down meanwhile.
tavosim::DeviceConfig SlowResetConfig()
{
    tavosim::DeviceConfig c = StillConfig();
    c.resetDelay = std::chrono::minutes(10);
    return c;
}

class SlowResetTest : public EmulatorTest {
protected:
    SlowResetTest() : EmulatorTest(SlowResetConfig()) {}
};

TEST_F(SlowResetTest, NobodyIsServedDuringTheResetDelay)
{
    RawClient other(emu->address());
    ASSERT_EQ(status32(cmd::RequestMaster), 0u);
    ASSERT_TRUE(client->send(cmd::ResetTavo, 0, {static_cast<uint8_t>(TAVO_RESET_KEY)}));
    EXPECT_NE(client->waitClosed(), -1);
    EXPECT_NE(other.waitClosed(), -1);
    // Both connections must be counted as gone before listening() is looked at.
    ASSERT_TRUE(emu->device().waitForDisconnects(2, 2s));
    EXPECT_FALSE(emu->device().listening());
    RawClient during(emu->address());
    EXPECT_FALSE(during.connected());
    emu.reset(); // ends within the delay (the test's timeout would catch a hang)
}

} // namespace
