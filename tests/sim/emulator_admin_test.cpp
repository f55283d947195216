// Network settings, identity and connection administration.
#include "emu_fixture.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;

class AdminTest : public EmulatorTest {};

// Builds the 13-byte network record: three 32-bit values and then the DHCP byte, which lands at
// index 12.
Bytes Network(uint32_t ip, uint32_t mask, uint32_t gw, uint8_t dhcp)
{
    Bytes b = U32(ip);
    tavosim::PutU32(b, mask);
    tavosim::PutU32(b, gw);
    b.push_back(dhcp);
    return b;
}

// The first check needs a device with nothing stored, so it has to stay ahead of the first
// accepted setting.
TEST_F(AdminTest, NetworkSettings)
{
    EXPECT_EQ(payload(cmd::GetCustomNetwork)[12], 255); // nothing stored
    EXPECT_EQ(status8(cmd::SetCustomNetwork, Network(0xC0A80114u, 0xFFFFFF00u, 0xC0A80101u, 0)), 0);
    EXPECT_EQ(payload(cmd::GetCustomNetwork), Network(0xC0A80114u, 0xFFFFFF00u, 0xC0A80101u, 0));
    // The mask 0xFF00FF00 has a gap between its one bits, so it is no valid netmask.
    EXPECT_EQ(status8(cmd::SetCustomNetwork, Network(0xC0A80114u, 0xFF00FF00u, 0, 0)), 1);
    // The host part is 0xFF under a 24-bit mask, which makes this the broadcast address of its
    // network.
    EXPECT_EQ(status8(cmd::SetCustomNetwork, Network(0xC0A801FFu, 0xFFFFFF00u, 0, 0)), 1);
    // A gateway outside the subnet of the address has its own status, 2.
    EXPECT_EQ(status8(cmd::SetCustomNetwork, Network(0xC0A80114u, 0xFFFFFF00u, 0x0A000001u, 0)), 2);
    EXPECT_EQ(status8(cmd::SetCustomNetwork, Network(0, 0, 0, 2)), 1);
    // With DHCP on, all-zero addresses are accepted, while a DHCP byte of 2 was refused above.
    EXPECT_EQ(status8(cmd::SetCustomNetwork, Network(0, 0, 0, 1)), 0);
    EXPECT_EQ(status8(cmd::SetDHCPTimeout, {0}), 1);
    EXPECT_EQ(status8(cmd::SetDHCPTimeout, {30}), 0);
}

// Pads the name with zeros to the fixed 32-byte field. The copy does not check the length, so
// names must not exceed 32 characters.
Bytes Hostname(const std::string &name)
{
    Bytes b(32, 0);
    std::copy(name.begin(), name.end(), b.begin());
    return b;
}

TEST_F(AdminTest, HostnameRules)
{
    // Status 1 stands for a bad length, empty or over 8 characters; status 2 for a bad form, such
    // as a leading digit, an underscore or a trailing hyphen.
    struct Case {
        const char *name;
        uint8_t status;
    };
    for (const Case &c : {Case{"lab-7", 0}, Case{"abcdefgh", 0}, Case{"abcdefghi", 1}, Case{"", 1},
                          Case{"7lab", 2}, Case{"lab_7", 2}, Case{"lab-", 2}}) {
        EXPECT_EQ(status8(cmd::SetHostname, Hostname(c.name)), c.status) << c.name;
    }
    // The refused names after "abcdefgh" must not have replaced it. The answer is the name and one
    // zero, not the padded field.
    EXPECT_EQ(payload(cmd::GetHostname), (Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0}));
    model([](tavosim::DeviceModel &m) { m.stored.failHostnameSave = true; });
    EXPECT_EQ(status8(cmd::SetHostname, Hostname("lab")), 3);
    // The same failed save is reported as 1 here but as 3 by SetHostname.
    EXPECT_EQ(status8(cmd::RestoreDefHostname), 1);
    model([](tavosim::DeviceModel &m) { m.stored.failHostnameSave = false; });
    EXPECT_EQ(status8(cmd::RestoreDefHostname), 0);
    const Bytes def = payload(cmd::GetHostname);
    EXPECT_EQ(std::string(def.begin(), def.end()), std::string("tavo5678") + '\0');
}

TEST_F(AdminTest, Identity)
{
    const Bytes s = payload(cmd::GetSerialNumber);
    // The length 20 is passed because the text contains zeros: 10 + 1 characters and 8 + 1. The
    // literal is split after the first \0, since \012 would be read as one octal escape.
    EXPECT_EQ(std::string(s.begin(), s.end()), std::string("1034567-01\0"
                                                           "12345678\0",
                                                           20));
    EXPECT_EQ(payload(cmd::GetMACAddress), (Bytes{0x02, 0x54, 0x41, 0x56, 0x4F, 0x01}));
    EXPECT_EQ(payload(cmd::GetBootMode), Bytes{0});
    EXPECT_EQ(payload(cmd::GetUpdateError), Bytes{0});
}

TEST_F(AdminTest, ConnectionListShowsEveryClientWithEndpoints)
{
    RawClient other(emu->address());
    // A finished exchange proves that the emulator has taken in the second client before the list
    // is requested.
    ASSERT_TRUE(other.call(cmd::TestConnection));
    const Bytes list = payload(cmd::GetConnectionInfo);
    ASSERT_EQ(list.size(), 26u);
    // Each client takes 13 bytes: its number at 0, the emulator's port at 1 and address at 3, the
    // client's port at 7 and address at 9. The second record starts at 13.
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(tavosim::GetU16(list, 1), 1050u);
    EXPECT_EQ(tavosim::GetU32(list, 3), emu->addressHostOrder());
    EXPECT_EQ(tavosim::GetU16(list, 7), client->localPort());
    EXPECT_EQ(tavosim::GetU32(list, 9), client->localIp());
    EXPECT_EQ(list[13], 2);
    EXPECT_EQ(tavosim::GetU16(list, 13 + 7), other.localPort());
}

TEST_F(AdminTest, AtMostEightClientsAndTheNinthIsClosed)
{
    std::vector<std::unique_ptr<RawClient>> more;
    for (int i = 0; i < 7; ++i)
        more.push_back(std::make_unique<RawClient>(emu->address()));
    // Seven new clients and the fixture's own make eight. Without this wait, the next one might
    // not be the ninth to arrive.
    ASSERT_TRUE(emu->device().waitForClients(8, 2s));
    RawClient ninth(emu->address());
    EXPECT_EQ(ninth.waitClosed(), 0);
    EXPECT_EQ(payload(cmd::GetConnectionInfo).size(), 8 * 13u);
}

TEST_F(AdminTest, KillOther)
{
    RawClient victim(emu->address());
    // Makes sure the victim is registered, as client 2, before it is addressed by number.
    ASSERT_TRUE(victim.call(cmd::TestConnection));
    EXPECT_EQ(status8(cmd::KillOther, {2}), 1); // kill switch off
    EXPECT_EQ(payload(cmd::EnDisableKill, {1}), Bytes{});
    EXPECT_EQ(status8(cmd::KillOther, {1}), 3); // myself
    EXPECT_EQ(status8(cmd::KillOther, {9}), 2); // nobody
    EXPECT_EQ(status8(cmd::KillOther, {2}), 0);
    EXPECT_NE(victim.waitClosed(), -1);
    EXPECT_EQ(payload(cmd::EnDisableKill, {0}), Bytes{});
    // Client 2 is gone by now, yet the answer is 1 and not 2: the kill switch is checked before
    // the number.
    EXPECT_EQ(status8(cmd::KillOther, {2}), 1);
    // The emulator drops a closed client in its own time, so the list is read only after the count
    // has fallen to one.
    ASSERT_TRUE(emu->device().waitForClients(1, 2s));
    EXPECT_EQ(payload(cmd::GetConnectionInfo).size(), 13u);
}

} // namespace
