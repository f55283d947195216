// Network settings, host name and identity data: requests, reply handling,
// the status tables and the rules that keep results inside the buffers.
#include "device_call_support.h"
#include "tavosim/commands.h"

#include <cstring>

namespace cmd = tavosim::cmd;

using namespace devtest;
using tavosim::Reply;

namespace {

class Network : public DeviceCall {};

TEST_F(Network, SetNetworkSendsSettingsThenTimeout)
{
    device.reply(cmd::SetCustomNetwork, {0});
    device.reply(cmd::SetDHCPTimeout, {0});
    EXPECT_EQ(TavoSetNetwork(handle, 0xC0A80102u, 0xFFFFFF00u, 0xC0A801FEu, 1, 30), 0u);
    // Codes() keeps the order of the requests, so this also proves that the settings go out before
    // the time-out.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{cmd::SetCustomNetwork, cmd::SetDHCPTimeout}));
    // The payload is three 32-bit words and one DHCP byte, 13 bytes in all, without the time-out,
    // which has its own command.
    EXPECT_EQ(Sent(cmd::SetCustomNetwork)[0],
              (Bytes)ReplyBuilder().U32(0xC0A80102u).U32(0xFFFFFF00u).U32(0xC0A801FEu).U8(1));
    EXPECT_EQ(Sent(cmd::SetDHCPTimeout)[0], Bytes{30});
}

TEST_F(Network, DhcpTimeoutZeroSendsOneAndOnlyTheLowByteGoes)
{
    // A reply set once answers every later request with that command, so one is enough for the
    // three calls below.
    device.reply(cmd::SetCustomNetwork, {0});
    device.reply(cmd::SetDHCPTimeout, {0});
    EXPECT_EQ(TavoSetNetwork(handle, 1, 2, 3, 0, 0), 0u);
    EXPECT_EQ(TavoSetNetwork(handle, 1, 2, 3, 0, 300), 0u);
    // Only a time-out of 0 becomes 1; 256 is not 0 and goes out as its low byte.
    EXPECT_EQ(TavoSetNetwork(handle, 1, 2, 3, 0, 256), 0u);
    // 300 is 0x12C and goes out as 0x2C, or 44. 256 goes out as 0 because the test for 0 looks at
    // the whole number before it is cut to a byte.
    EXPECT_EQ(Sent(cmd::SetDHCPTimeout), (std::vector<Bytes>{{1}, {300 & 0xff}, {0}}));
}

TEST_F(Network, DhcpAboveOneIsRefusedBeforeAnythingIsSent)
{
    EXPECT_EQ(TavoSetNetwork(handle, 1, 2, 3, 2, 5), Tavo_ParamInvalid);
    // Handle 0 gives the same result, so the DHCP argument is checked before the handle is looked
    // up.
    EXPECT_EQ(TavoSetNetwork(0, 1, 2, 3, 2, 5), Tavo_ParamInvalid);
    EXPECT_EQ(device.requestCount(), 0u);
}

TEST_F(Network, RefusedSettingsAreInvalidAndStopTheTimeout)
{
    device.reply(cmd::SetDHCPTimeout, {0});
    // Any status other than 0 means refused settings; the device's number is not passed on to the
    // caller.
    for (uint8_t status : {1, 2, 7}) {
        device.reply(cmd::SetCustomNetwork, {status});
        EXPECT_EQ(TavoSetNetwork(handle, 1, 2, 3, 0, 5), Tavo_ParamInvalid) << int(status);
    }
    EXPECT_TRUE(Sent(cmd::SetDHCPTimeout).empty());
    device.reply(cmd::SetCustomNetwork, {0});
    // Here the device has already accepted the settings when it refuses the time-out.
    // Tavo_ParamInvalid therefore does not tell the caller that nothing was changed.
    device.reply(cmd::SetDHCPTimeout, {3});
    EXPECT_EQ(TavoSetNetwork(handle, 1, 2, 3, 0, 5), Tavo_ParamInvalid);
}

TEST_F(Network, FailedSettingsExchangeIsReturnedAndStopsTheTimeout)
{
    device.reply(cmd::SetDHCPTimeout, {0});
    // A failed exchange keeps its own error code and is not turned into Tavo_ParamInvalid, which
    // stands for a status the device did return.
    device.script(cmd::SetCustomNetwork, Reply::ErrorFrame(0xC0000001u));
    EXPECT_EQ(TavoSetNetwork(handle, 1, 2, 3, 1, 5), Tavo_AccNotAllowed);
    // An empty reply has no status byte to read. It must not pass for status 0, or the time-out
    // would be sent after settings nobody confirmed.
    device.reply(cmd::SetCustomNetwork, {});
    EXPECT_EQ(TavoSetNetwork(handle, 1, 2, 3, 1, 5), Tavo_IllegalParameter);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{cmd::SetCustomNetwork, cmd::SetCustomNetwork}));
}

// The flag is the raw last byte of the reply; dhcp is the 0 or 1 that the caller should see.
struct NetworkReplyCase {
    uint8_t flag;
    int32_t dhcp;
    uint32_t result;
};

class GetNetwork : public DeviceCall, public ::testing::WithParamInterface<NetworkReplyCase> {};

TEST_P(GetNetwork, CopiesTheSettingsAndReducesTheFlag)
{
    const NetworkReplyCase c = GetParam();
    device.reply(cmd::GetCustomNetwork,
                 ReplyBuilder().U32(0x0A000001u).U32(0xFF000000u).U32(0x0A0000FEu).U8(c.flag));
    uint32_t ip = 0, mask = 0, gw = 0;
    int32_t dhcp = -1;
    // The outputs are checked for every result: the settings are copied even when the call reports
    // Tavo_NoCustNetwork.
    EXPECT_EQ(TavoGetNetwork(handle, &ip, &mask, &gw, &dhcp), c.result);
    EXPECT_EQ(ip, 0x0A000001u);
    EXPECT_EQ(mask, 0xFF000000u);
    EXPECT_EQ(gw, 0x0A0000FEu);
    EXPECT_EQ(dhcp, c.dhcp);
}

// Any flag but 0 reads as DHCP on, so 7 gives 1. 255 also gives 1 but is the one value here that
// changes the result.
INSTANTIATE_TEST_SUITE_P(Flags, GetNetwork,
                         ::testing::Values(NetworkReplyCase{0, 0, 0}, NetworkReplyCase{1, 1, 0},
                                           NetworkReplyCase{7, 1, 0},
                                           NetworkReplyCase{255, 1, Tavo_NoCustNetwork}),
                         [](const auto &info) { return "Flag" + std::to_string(info.param.flag); });

TEST_F(Network, GetNetworkReplyWithoutFlagIsIllegal)
{
    // Twelve bytes end just before the flag. Only dhcp is checked for being untouched, so callers
    // should not rely on the other three outputs after this error.
    device.reply(cmd::GetCustomNetwork, ReplyBuilder().U32(1).U32(2).U32(3));
    uint32_t ip = 0, mask = 0, gw = 0;
    int32_t dhcp = -1;
    EXPECT_EQ(TavoGetNetwork(handle, &ip, &mask, &gw, &dhcp), Tavo_IllegalParameter);
    EXPECT_EQ(dhcp, -1);
}

struct HostnameFieldCase {
    const char *name;
    std::string sent; // the bytes of the name in the 32-byte field
};

class SetHostnameField : public DeviceCall,
                         public ::testing::WithParamInterface<HostnameFieldCase> {};

TEST_P(SetHostnameField, SendsAtMostNineBytesInAThirtyTwoByteField)
{
    device.reply(cmd::SetHostname, {0});
    EXPECT_EQ(TavoSetHostname(handle, GetParam().name), 0u);
    // The whole field is compared, so the bytes after the name must be zero and nothing of a
    // longer name may follow the ninth byte.
    Bytes field(32, 0);
    std::memcpy(field.data(), GetParam().sent.data(), GetParam().sent.size());
    // This has to be an ASSERT: without a recorded request the index 0 below would read past the
    // end of the list.
    ASSERT_EQ(Sent(cmd::SetHostname).size(), 1u);
    EXPECT_EQ(Sent(cmd::SetHostname)[0], field);
}

// The library does not judge the length itself. Nine characters pass unchanged, and eleven are cut
// to nine, which leaves the refusal to the device.
INSTANTIATE_TEST_SUITE_P(Names, SetHostnameField,
                         ::testing::Values(HostnameFieldCase{"a", "a"},
                                           HostnameFieldCase{"tavo1234", "tavo1234"},
                                           HostnameFieldCase{"tavo12345", "tavo12345"},
                                           HostnameFieldCase{"abcdefghijk", "abcdefghi"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Network, EmptyOrNullHostnameRestoresTheDefault)
{
    device.reply(cmd::RestoreDefHostname, {0});
    EXPECT_EQ(TavoSetHostname(handle, ""), 0u);
    EXPECT_EQ(TavoSetHostname(handle, nullptr), 0u);
    // Restoring the default has its own command without parameters, so both requests carry an
    // empty payload and no empty name is ever sent.
    EXPECT_EQ(Sent(cmd::RestoreDefHostname), (std::vector<Bytes>{{}, {}}));
    EXPECT_TRUE(Sent(cmd::SetHostname).empty());
}

class SetHostnameStatus : public DeviceCall, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SetHostnameStatus, MapsTheDeviceStatus)
{
    device.reply(cmd::SetHostname, {GetParam().status});
    EXPECT_EQ(TavoSetHostname(handle, "name"), GetParam().result);
}

// Status 1 and 2 have results of their own. Every other status tried, including the unlisted 7 and
// 255, falls back to Tavo_CantSaveHostn.
INSTANTIATE_TEST_SUITE_P(Table, SetHostnameStatus,
                         ::testing::Values(StatusCase{0, 0}, StatusCase{1, Tavo_HostnameTooLong},
                                           StatusCase{2, Tavo_HostnameInvalid},
                                           StatusCase{3, Tavo_CantSaveHostn},
                                           StatusCase{7, Tavo_CantSaveHostn},
                                           StatusCase{255, Tavo_CantSaveHostn}),
                         StatusCaseName);

class RestoreHostnameStatus : public DeviceCall,
                              public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RestoreHostnameStatus, MapsTheDeviceStatus)
{
    device.reply(cmd::RestoreDefHostname, {GetParam().status});
    EXPECT_EQ(TavoSetHostname(handle, ""), GetParam().result);
}

// The restore command has a separate table: 1 and 2 do not speak about the name here, as the
// caller gave none, and so end as Tavo_CantSaveHostn.
INSTANTIATE_TEST_SUITE_P(Table, RestoreHostnameStatus,
                         ::testing::Values(StatusCase{0, 0}, StatusCase{1, Tavo_CantSaveHostn},
                                           StatusCase{2, Tavo_CantSaveHostn},
                                           StatusCase{9, Tavo_CantSaveHostn}),
                         StatusCaseName);

struct GetHostnameCase {
    const char *label;
    Bytes reply;
    // This is only the size told to the call. The real buffer has 12 bytes, so a write beyond the
    // stated size is seen as a changed 'x' and does no harm.
    uint32_t size;
    uint32_t result;
    Bytes buffer; // the first 12 bytes of a buffer preset with 'x'
};

// The start text may be at most 12 bytes long, as the copy does not check it. Texts with a zero
// inside need an explicit length, or they would end at that zero.
Bytes Preset(const std::string &start)
{
    Bytes b(12, 'x');
    std::copy(start.begin(), start.end(), b.begin());
    return b;
}

const Bytes kDevname = {'d', 'e', 'v', 'n', 'a', 'm', 'e', 0};

class GetHostname : public DeviceCall, public ::testing::WithParamInterface<GetHostnameCase> {};

TEST_P(GetHostname, CopiesCutsAndTerminatesInsideTheBuffer)
{
    const GetHostnameCase &c = GetParam();
    device.reply(cmd::GetHostname, c.reply);
    Bytes buffer(12, 'x');
    EXPECT_EQ(TavoGetHostname(handle, reinterpret_cast<char *>(buffer.data()), c.size), c.result);
    EXPECT_EQ(buffer, c.buffer);
}

// The terminator takes the last byte when the name fills the buffer: "abcd" in 4 bytes becomes
// "abc". A result that ends up empty is an error, even if the device sent a name, as with size 1.
// The error does not mean an untouched buffer: EmptyName has both reply bytes copied.
INSTANTIATE_TEST_SUITE_P(
    Replies, GetHostname,
    ::testing::Values(
        GetHostnameCase{"Fits", kDevname, 12, 0, Preset(std::string("devname\0", 8))},
        GetHostnameCase{"FitsExactly", kDevname, 8, 0, Preset(std::string("devname\0", 8))},
        GetHostnameCase{"CutToFour", kDevname, 4, 0, Preset(std::string("dev\0", 4))},
        GetHostnameCase{"CutToOne", kDevname, 1, Tavo_CantRdHostname, Preset(std::string(1, 0))},
        GetHostnameCase{
            "NoTerminatorGetsOne", {'a', 'b', 'c'}, 12, 0, Preset(std::string("abc\0", 4))},
        GetHostnameCase{"NoTerminatorFillingTheBuffer",
                        {'a', 'b', 'c', 'd'},
                        4,
                        0,
                        Preset(std::string("abc\0", 4))},
        GetHostnameCase{"EmptyReply", {}, 12, Tavo_CantRdHostname, Preset("")},
        GetHostnameCase{
            "EmptyName", {0, 'a'}, 12, Tavo_CantRdHostname, Preset(std::string("\0a", 2))},
        GetHostnameCase{"SizeZeroWritesNothing", kDevname, 0, Tavo_BufferTooSmall, Preset("")}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Network, GetHostnameWithSizeZeroSendsNothing)
{
    char buffer[1] = {'x'};
    EXPECT_EQ(TavoGetHostname(handle, buffer, 0), Tavo_BufferTooSmall);
    // The size is checked before the exchange, so a call that cannot succeed costs no request.
    EXPECT_EQ(device.requestCount(), 0u);
}

struct SerialCase {
    const char *label;
    std::string reply;
    bool serial; // the serial number (else the ident number)
    uint32_t size;
    uint32_t result;
    std::string text; // written with its terminator when result is 0
};

class Serials : public DeviceCall, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(Serials, CopiesTheStringOnlyWhenItFits)
{
    const SerialCase &c = GetParam();
    // Both numbers come from this one command, as two strings one after the other; the flag only
    // picks which of them is asked for.
    device.reply(cmd::GetSerialNumber, ReplyBuilder().Text(c.reply));
    // The buffer is larger than the longest text expected, 1022 characters and a terminator, so a
    // write past the end of the text is still inside it and gets noticed.
    std::string buffer(1100, 'x');
    const uint32_t r = c.serial ? TavoGetSerialNumber(handle, buffer.data(), c.size)
                                : TavoGetIdentNumber(handle, buffer.data(), c.size);
    EXPECT_EQ(r, c.result);
    std::string expected(1100, 'x');
    // On an error the expected buffer stays all 'x', so a string that does not fit must not be
    // written even in part. On success the text and its terminator replace size + 1 bytes.
    if (c.result == 0)
        expected.replace(0, c.text.size() + 1, c.text + '\0');
    EXPECT_EQ(buffer, expected);
}

// The length 7 is needed because a plain literal would end at the first zero. It counts "A1", a
// zero, "B22" and the final zero.
const std::string kA1B22("A1\0B22\0", 7);
const std::string kLong(1500, 'n');

// "B22" needs 4 bytes, so size 4 fits and 3 is refused. A missing second string is an empty serial
// number and not an error. A long reply without a zero is cut to 1022 characters for the ident
// number and leaves the serial empty, which fits in one byte.
INSTANTIATE_TEST_SUITE_P(
    Replies, Serials,
    ::testing::Values(
        SerialCase{"Ident", kA1B22, false, 16, 0, "A1"},
        SerialCase{"Serial", kA1B22, true, 16, 0, "B22"},
        SerialCase{"SerialExactFit", kA1B22, true, 4, 0, "B22"},
        SerialCase{"SerialOneShort", kA1B22, true, 3, Tavo_BufferTooSmall, ""},
        SerialCase{"IdentOneShort", kA1B22, false, 2, Tavo_BufferTooSmall, ""},
        SerialCase{"SizeZero", kA1B22, false, 0, Tavo_BufferTooSmall, ""},
        SerialCase{"NoSecondString", std::string("A1\0", 3), true, 16, 0, ""},
        SerialCase{"UnterminatedSerial", std::string("A1\0B22", 6), true, 16, 0, "B22"},
        SerialCase{"LongReplyEndsInside", kLong, false, 1100, 0, kLong.substr(0, 1022)},
        SerialCase{"LongReplyLeavesAnEmptySerial", kLong, true, 1, 0, ""}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(Network, MacComesAsItIsSent)
{
    device.reply(cmd::GetMACAddress, {0x02, 0x54, 0x41, 0x56, 0x4F, 0x01});
    // TavoGetMAC takes no size, so the caller must provide six bytes. The seventh is a marker that
    // shows whether more is written.
    uint8_t mac[7] = {0, 0, 0, 0, 0, 0, 0xEE};
    EXPECT_EQ(TavoGetMAC(handle, mac), 0u);
    EXPECT_EQ(Bytes(mac, mac + 7), (Bytes{0x02, 0x54, 0x41, 0x56, 0x4F, 0x01, 0xEE}));
}

TEST_F(Network, ShortMacIsIllegalAndWritesNothing)
{
    device.reply(cmd::GetMACAddress, {1, 2, 3, 4, 5});
    uint8_t mac[6] = {};
    EXPECT_EQ(TavoGetMAC(handle, mac), Tavo_IllegalParameter);
    EXPECT_EQ(Bytes(mac, mac + 6), Bytes(6, 0));
}

TEST_F(Network, BootModeAndUpdateStateAreTheirByte)
{
    // Both bytes have their top bit set, which shows that they are widened without a sign: 0xFE
    // becomes 254 and not -2.
    device.reply(cmd::GetBootMode, {0xFE});
    device.reply(cmd::GetUpdateError, {0x81});
    int32_t mode = -1, state = -1;
    EXPECT_EQ(TavoGetBootMode(handle, &mode), 0u);
    EXPECT_EQ(TavoUpdateState(handle, &state), 0u);
    EXPECT_EQ(mode, 0xFE);
    EXPECT_EQ(state, 0x81);
}

TEST_F(Network, DeviceRefusalsAndEmptyRepliesPassThrough)
{
    int32_t mode = -1;
    // The error frame is translated into a library result, while the output keeps its -1. The
    // empty reply below leaves it alone as well.
    device.script(cmd::GetBootMode, Reply::ErrorFrame(0xC0000000u));
    EXPECT_EQ(TavoGetBootMode(handle, &mode), Tavo_FuncNotSupp);
    device.reply(cmd::GetUpdateError, {});
    EXPECT_EQ(TavoUpdateState(handle, &mode), Tavo_IllegalParameter);
    EXPECT_EQ(mode, -1);
}

TEST_F(Network, AxisHandlesAreNotConnections)
{
    int32_t mode = -1;
    char text[16];
    // The axis handles and the port are real values of the fixture but not connection handles.
    // They are refused before any request goes out, as the count of 0 at the end confirms.
    EXPECT_EQ(TavoGetBootMode(axes[0], &mode), Tavo_InvalidHandle);
    EXPECT_EQ(TavoGetHostname(axes[1], text, sizeof text), Tavo_InvalidHandle);
    EXPECT_EQ(TavoSetHostname(Port(), "x"), Tavo_InvalidHandle);
    EXPECT_EQ(device.requestCount(), 0u);
}

} // namespace
