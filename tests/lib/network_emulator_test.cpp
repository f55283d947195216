// Network settings and identity on the emulated device: the host name is
// stored and read back, refused names keep the old one, the network
// settings round-trip, and the identity strings come out whole.
#include "device_call_support.h"

#include <string>

using namespace devtest;

namespace {

class NetworkEmulator : public EmulatorCall {
protected:
    std::string Hostname()
    {
        // The buffer starts zeroed, so a failed read yields an empty string and a clear mismatch
        // instead of stray characters.
        char buffer[32] = {};
        EXPECT_EQ(TavoGetHostname(handle, buffer, sizeof buffer), 0u);
        return buffer;
    }
};

TEST_F(NetworkEmulator, HostnameIsSetAndReadBack)
{
    EXPECT_EQ(Hostname(), "tavo5678");
    ASSERT_EQ(TavoSetHostname(handle, "bench-7"), 0u);
    EXPECT_EQ(Hostname(), "bench-7");
    ASSERT_EQ(TavoSetHostname(handle, "bench123"), 0u); // eight characters, the most
    EXPECT_EQ(Hostname(), "bench123");
}

TEST_F(NetworkEmulator, RefusedHostnamesKeepTheStoredOne)
{
    ASSERT_EQ(TavoSetHostname(handle, "keepme"), 0u);
    // The library sends at most nine bytes of a name. That is still one more than the eight
    // allowed, so the device can tell that this one is too long.
    EXPECT_EQ(TavoSetHostname(handle, "abcdefghijk"), Tavo_HostnameTooLong);
    EXPECT_EQ(TavoSetHostname(handle, "9lives"), Tavo_HostnameInvalid);
    // From here on the emulated device fails to save any host name, which reaches the third
    // refusal with a name that is otherwise valid.
    emu.withModel([](tavosim::DeviceModel &m) { m.stored.failHostnameSave = true; });
    EXPECT_EQ(TavoSetHostname(handle, "other"), Tavo_CantSaveHostn);
    // A null name asks for the default name, which also has to be saved and so fails in the same
    // way.
    EXPECT_EQ(TavoSetHostname(handle, nullptr), Tavo_CantSaveHostn);
    EXPECT_EQ(Hostname(), "keepme");
}

TEST_F(NetworkEmulator, EmptyHostnameRestoresTheDefault)
{
    ASSERT_EQ(TavoSetHostname(handle, "bench"), 0u);
    ASSERT_EQ(TavoSetHostname(handle, ""), 0u);
    EXPECT_EQ(Hostname(), "tavo5678");
}

TEST_F(NetworkEmulator, CutHostnameIsTerminated)
{
    // Five bytes hold four characters and the terminator. A cut name still counts as success, so
    // callers get no sign that it was shortened.
    char buffer[5];
    EXPECT_EQ(TavoGetHostname(handle, buffer, sizeof buffer), 0u);
    EXPECT_EQ(std::string(buffer), "tavo");
}

TEST_F(NetworkEmulator, NetworkSettingsRoundTrip)
{
    uint32_t ip = 0, mask = 0, gw = 0;
    int32_t dhcp = -1;
    // Before custom settings are stored the call reports that there are none, which is a result of
    // its own and not a failed exchange.
    EXPECT_EQ(TavoGetNetwork(handle, &ip, &mask, &gw, &dhcp), Tavo_NoCustNetwork);
    ASSERT_EQ(TavoSetNetwork(handle, 0xC0A80A14u, 0xFFFFFF00u, 0xC0A80A01u, 0, 0), 0u);
    EXPECT_EQ(TavoGetNetwork(handle, &ip, &mask, &gw, &dhcp), 0u);
    EXPECT_EQ(ip, 0xC0A80A14u);
    EXPECT_EQ(mask, 0xFFFFFF00u);
    EXPECT_EQ(gw, 0xC0A80A01u);
    EXPECT_EQ(dhcp, 0);
    uint8_t timeout = 0;
    // TavoGetNetwork does not return the time-out, so the test looks it up in the device model.
    emu.withModel([&](tavosim::DeviceModel &m) { timeout = m.stored.dhcpTimeout; });
    EXPECT_EQ(timeout, 1); // a time-out of 0 goes out as 1
}

TEST_F(NetworkEmulator, InvalidSettingsAreRefused)
{
    // The one bits of this mask are not in one run. In the next call the mask is good, but the
    // gateway lies in another subnet: 0x0A000000 against 0xC0A80A00 after masking.
    EXPECT_EQ(TavoSetNetwork(handle, 0xC0A80A14u, 0xFF00FF00u, 0, 0, 5), Tavo_ParamInvalid);
    EXPECT_EQ(TavoSetNetwork(handle, 0xC0A80A14u, 0xFFFFFF00u, 0x0A000001u, 0, 5),
              Tavo_ParamInvalid);
}

TEST_F(NetworkEmulator, IdentityOfTheDevice)
{
    char ident[16], serial[16];
    EXPECT_EQ(TavoGetIdentNumber(handle, ident, sizeof ident), 0u);
    EXPECT_EQ(TavoGetSerialNumber(handle, serial, sizeof serial), 0u);
    EXPECT_EQ(std::string(ident), "1034567-01");
    EXPECT_EQ(std::string(serial), "12345678");
    // Eight digits need nine bytes with the terminator. Unlike the host name, a serial number is
    // refused and not cut, since part of one would be misleading.
    EXPECT_EQ(TavoGetSerialNumber(handle, serial, 8), Tavo_BufferTooSmall);

    uint8_t mac[6] = {};
    EXPECT_EQ(TavoGetMAC(handle, mac), 0u);
    EXPECT_EQ(Bytes(mac, mac + 6), (Bytes{0x02, 0x54, 0x41, 0x56, 0x4F, 0x01}));
    int32_t boot = -1, update = -1;
    EXPECT_EQ(TavoGetBootMode(handle, &boot), 0u);
    EXPECT_EQ(TavoUpdateState(handle, &update), 0u);
    EXPECT_EQ(boot, 0);
    EXPECT_EQ(update, 0);
}

} // namespace
