// Two clients of one emulated device: each sees both connections, and one
// terminates the other, whose next command then fails.
#include "device_call_support.h"

using namespace devtest;

namespace {

// `first` is the fixture's connection, `second` another client's.
class AdminEmulator : public EmulatorCall {
protected:
    // The order fixes the accept indexes: the fixture's connection comes first and gets index 0,
    // the second one gets index 1, and the tests pass these to EntryOf. The wait at the end makes
    // sure the device has registered both clients before a test asks for the list.
    void SetUp() override
    {
        // A fatal assertion inside the base SetUp would only return from that function; the
        // wrapper makes this one stop as well.
        ASSERT_NO_FATAL_FAILURE(EmulatorCall::SetUp());
        first = handle;
        second = OpenConnection(emu.addressHostOrder());
        ASSERT_NE(second, 0);
        ASSERT_TRUE(emu.device().waitForClients(2, 2s));
    }
    void TearDown() override
    {
        // Still 0 if SetUp stopped before the second open. The result of the close is ignored,
        // since a test may have had this connection terminated.
        if (second != 0)
            TavoClose(second);
        EmulatorCall::TearDown();
    }

    // The device's entry for the client that it accepted as `index`.
    const ConnectionEntry *EntryOf(size_t index, const ConnectionEntry *entries, uint32_t n)
    {
        // The listing doesn't carry the accept index, so the remote port links the two: index to
        // ClientInfo, its port to the entry.
        for (const tavosim::ClientInfo &client : emu.device().clients())
            if (client.index == index)
                for (uint32_t k = 0; k < n; ++k)
                    if (entries[k].remotePort == client.remotePort)
                        return &entries[k];
        return nullptr;
    }

    int32_t first = 0, second = 0;
};

TEST_F(AdminEmulator, BothClientsSeeBothConnections)
{
    for (int32_t h : {first, second}) {
        uint32_t number = 0;
        EXPECT_EQ(TavoGetNumberOfOpenConnections(h, &number), 0u);
        EXPECT_EQ(number, 2u);
    }
    ConnectionEntry entries[8] = {};
    uint32_t number = 0;
    ASSERT_EQ(TavoConnectionInfo(first, entries, 8, &number), 0u);
    ASSERT_EQ(number, 2u);
    const ConnectionEntry *a = EntryOf(0, entries, number);
    const ConnectionEntry *b = EntryOf(1, entries, number);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->id, b->id);
    for (const ConnectionEntry *e : {a, b}) {
        EXPECT_EQ(e->localPort, 1050);
        EXPECT_EQ(e->localIP, emu.addressHostOrder());
        // The top byte of a loopback address, as in 0x7F000001 >> 24 = 127.
        EXPECT_EQ(e->remoteIP >> 24, 127u);
    }
}

TEST_F(AdminEmulator, OneClientTerminatesTheOther)
{
    ConnectionEntry entries[8] = {};
    uint32_t number = 0;
    ASSERT_EQ(TavoConnectionInfo(first, entries, 8, &number), 0u);
    const ConnectionEntry *own = EntryOf(0, entries, number);
    const ConnectionEntry *other = EntryOf(1, entries, number);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);

    EXPECT_EQ(TavoTerminateConnection(first, static_cast<int32_t>(own->id)), Tavo_CantTermSelf);
    EXPECT_EQ(TavoTerminateConnection(first, static_cast<int32_t>(other->id)), 0u);
    // Without this wait the command on `second` could run before the device has dropped the
    // connection.
    ASSERT_TRUE(emu.device().waitForDisconnects(1, 2s));

    int32_t mode = -1;
    EXPECT_NE(TavoGetBootMode(second, &mode), 0u);
    EXPECT_EQ(mode, -1);
    EXPECT_EQ(TavoGetNumberOfOpenConnections(first, &number), 0u);
    EXPECT_EQ(number, 1u);
    // The id was valid a moment ago; once its connection is gone the device answers with a
    // different error than for the caller's own id.
    EXPECT_EQ(TavoTerminateConnection(first, static_cast<int32_t>(other->id)), Tavo_CantTermConn);
}

} // namespace
