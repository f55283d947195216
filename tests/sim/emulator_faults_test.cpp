// Every fault switch of the emulator, and overrides of its answers.
#include <cerrno>

#include "emu_fixture.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;

class FaultsTest : public EmulatorTest {
protected:
    // Installs a set with an entry for this one command, so other commands have no fault.
    void fault(uint32_t code, tavosim::CommandFault f)
    {
        tavosim::Faults all;
        all.perCommand[code] = f;
        emu->setFaults(all);
    }
};

TEST_F(FaultsTest, DelayedReply)
{
    tavosim::CommandFault f;
    f.delay = 300ms;
    fault(cmd::GetInterfaceVersion, f);
    // Sends and receives separately instead of using call(), to check the silence before the delay
    // ends.
    ASSERT_TRUE(client->send(cmd::GetInterfaceVersion, 0));
    EXPECT_FALSE(client->receive(50ms));
    auto r = client->receive(3s);
    ASSERT_TRUE(r);
    EXPECT_EQ(tavosim::GetU32(r->payload, 0), 0x01040000u);
    EXPECT_EQ(payload(cmd::GetBootMode).size(), 1u); // other commands are not delayed
}

TEST_F(FaultsTest, DroppedReply)
{
    tavosim::CommandFault f;
    f.drop = true;
    fault(cmd::GetBootMode, f);
    ASSERT_TRUE(client->send(cmd::GetBootMode, 0));
    EXPECT_FALSE(client->receive(150ms));
    ASSERT_TRUE(client->send(cmd::GetUpdateError, 1));
    // Counter 1 on the next answer shows that the reply to counter 0 was dropped, not just late.
    EXPECT_EQ(client->receive()->counter, 1u);
}

TEST_F(FaultsTest, StaleReplyFirst)
{
    tavosim::CommandFault f;
    f.stale = true;
    fault(cmd::GetBootMode, f);
    ASSERT_TRUE(client->send(cmd::GetBootMode, 7));
    // The stale answer carries the counter before the request's own, 6 for 7, and the right one
    // follows it.
    EXPECT_EQ(client->receive()->counter, 6u);
    EXPECT_EQ(client->receive()->counter, 7u);
}

TEST_F(FaultsTest, ChunkedReplyStillParses)
{
    tavosim::CommandFault f;
    // Pieces of 5 bytes split even the 12-byte header, so the client has to gather a frame from
    // several reads.
    f.chunk = 5;
    fault(cmd::GetVersion, f);
    Bytes v = payload(cmd::GetVersion, {0});
    EXPECT_EQ(tavosim::GetU32(v, 0), 12345u);
}

TEST_F(FaultsTest, ErrorFrameForAll)
{
    tavosim::Faults all;
    tavosim::CommandFault f;
    f.errorCode = 0xC0000001u;
    all.all = f;
    all.perCommand[cmd::GetBootMode] = {}; // its own entry: answered normally
    emu->setFaults(all);
    EXPECT_EQ(call(cmd::GetInterfaceVersion).code, 0xC0000001u);
    EXPECT_EQ(call(cmd::GetHostname).code, 0xC0000001u);
    // The normal answer is the command code, 0x400, with the top bit set.
    EXPECT_EQ(call(cmd::GetBootMode).code, 0x80000400u);
}

TEST_F(FaultsTest, BadLengthField)
{
    tavosim::CommandFault f;
    f.badLength = 5000;
    fault(cmd::GetBootMode, f);
    ASSERT_TRUE(client->send(cmd::GetBootMode, 0));
    // Reads raw bytes because the length field is false: the frame is really 12 header bytes and 1
    // payload byte, while a frame reader would wait for 5000.
    Bytes b = client->receiveBytes(13);
    ASSERT_EQ(b.size(), 13u);
    EXPECT_EQ(tavosim::GetU32(b, 4), 5000u);
}

TEST_F(FaultsTest, ResetOrCloseAfterNCommands)
{
    for (bool rst : {true, false}) {
        tavosim::Faults f;
        (rst ? f.rstAfter : f.finAfter) = 3;
        emu->setFaults(f);
        // Each round needs a new client, as the fault ends its connection.
        RawClient c(emu->address());
        EXPECT_TRUE(c.call(cmd::GetBootMode));
        EXPECT_TRUE(c.call(cmd::GetBootMode));
        EXPECT_TRUE(c.call(cmd::GetBootMode)); // the third is still answered
        // waitClosed gives the socket error for a reset and 0 for an orderly close.
        EXPECT_EQ(c.waitClosed(), rst ? ECONNRESET : 0) << rst;
    }
}

TEST_F(FaultsTest, OverridesTakePrecedenceOverTheModel)
{
    emu->device().reply(cmd::GetInterfaceVersion, U32(0x01030000u));
    EXPECT_EQ(tavosim::GetU32(payload(cmd::GetInterfaceVersion), 0), 0x01030000u);
    emu->device().onRequest(
        cmd::GetBootMode, [](const tavosim::Frame &) { return tavosim::Reply::WithPayload({9}); });
    EXPECT_EQ(payload(cmd::GetBootMode), Bytes{9});
    // Removing the override brings the model's own answer back.
    emu->device().unscript(cmd::GetBootMode);
    EXPECT_EQ(payload(cmd::GetBootMode), Bytes{0});
    const auto log = emu->device().requests();
    // Requests answered by an override are logged like the others.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].frame.code, cmd::GetBootMode);
}

} // namespace
