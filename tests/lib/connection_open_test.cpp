// Opening a connection: the interface-version check, the firmware version
// text, the order of the handshake and the tear-down of every failed open.
#include "connection_test_support.h"

#include "handles.h"
#include "tavosim/commands.h"

#include <cstring>
#include <string>

using namespace conntest;
using tavosim::Reply;

namespace {

// Checks what opening a connection does, from the connect to the finished handle, and that a
// failed attempt gives back what it took. The handshake runs inside TavoOpen, so each answer has
// to be scripted before the call. The firmware version is asked first, and only if the caller has
// room for the text; the interface version follows and decides whether a handle is handed out.
// Afterwards the tests compare the handle, the text, the device's log and the process's descriptor
// count. DeviceSawClosed takes the total of connections since the device was created, so a second
// open in one test needs 2.
struct VersionCase {
    uint8_t major;
    uint8_t minor;
    bool accepted;
};

class InterfaceCheck : public ConnectionTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(InterfaceCheck, OpenAcceptsOnlyMajorOneFromMinorFour)
{
    const VersionCase c = GetParam();
    // Replaces the version 1.4 that the fixture's constructor scripted.
    device.reply(cmd::GetInterfaceVersion, InterfaceVersion(c.major, c.minor));
    // Starts at -1, so the 0 expected after a refusal shows that TavoOpen wrote it.
    int32_t handle = -1;
    const uint32_t r = TavoOpen(device.addressHostOrder(), &handle, 1000, nullptr, 0);
    if (c.accepted) {
        EXPECT_EQ(r, 0u);
        ASSERT_NE(handle, 0);
        uint32_t word = 0;
        EXPECT_EQ(TavoGetInterfaceVersion(handle, &word), 0u);
        // Major sits in the top byte and minor in the one below: version 1.12 reads as 0x010C0000.
        EXPECT_EQ(word, (uint32_t{c.major} << 24) | (uint32_t{c.minor} << 16));
        EXPECT_EQ(TavoClose(handle), 0u);
    } else {
        EXPECT_EQ(r, Tavo_IFVersionInv);
        EXPECT_EQ(handle, 0);
    }
    // Holds for both branches: an accepted connection ends through TavoClose, a refused one inside
    // TavoOpen.
    EXPECT_TRUE(DeviceSawClosed(1));
}

// 1.3 and 1.4 lie on either side of the limit. 0.9 and 2.4 have a sufficient minor but the wrong
// major, and 1.12 would fail if versions were compared as text.
INSTANTIATE_TEST_SUITE_P(Versions, InterfaceCheck,
                         ::testing::Values(VersionCase{1, 3, false}, VersionCase{1, 4, true},
                                           VersionCase{1, 12, true}, VersionCase{1, 255, true},
                                           VersionCase{0, 9, false}, VersionCase{2, 0, false},
                                           VersionCase{2, 4, false}),
                         [](const auto &info) {
                             // An underscore stands for the dot, which GoogleTest does not allow
                             // in a test name.
                             return "Version" + std::to_string(info.param.major) + "_" +
                                    std::to_string(info.param.minor);
                         });

// Version 1.3 would make TavoOpen fail. Without a version buffer this variant sends no request at
// all during the open.
TEST_F(ConnectionTest, OpenNoIFCheckAcceptsAnyVersionAndNeverAsks)
{
    device.reply(cmd::GetInterfaceVersion, InterfaceVersion(1, 3));
    int32_t handle = 0;
    ASSERT_EQ(TavoOpenNoIFCheck(device.addressHostOrder(), &handle, 1000, nullptr, 0), 0u);
    EXPECT_NE(handle, 0);
    EXPECT_TRUE(device.requests().empty());
    EXPECT_EQ(TavoClose(handle), 0u);
}

TEST_F(ConnectionTest, HandshakeSendsGetVersionThenGetInterfaceVersion)
{
    device.reply(cmd::GetVersion, U32(1234));
    char text[50];
    const int32_t handle = Open(text, sizeof text);
    // Taken before TavoClose, so the log holds the handshake only.
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].frame.code, cmd::GetVersion);
    // The 12-byte header plus the mode byte.
    EXPECT_EQ(log[0].frame.length, 13u);
    EXPECT_EQ(log[0].frame.payload, std::vector<uint8_t>{0}); // Mode 0
    // Counters start at 0 on a new connection and go up by one per request.
    EXPECT_EQ(log[0].frame.counter, 0u);
    EXPECT_EQ(log[1].frame.code, cmd::GetInterfaceVersion);
    EXPECT_EQ(log[1].frame.length, 12u);
    EXPECT_EQ(log[1].frame.counter, 1u);
    EXPECT_STREQ(text, "00001234");
    EXPECT_EQ(TavoClose(handle), 0u);
}

TEST_F(ConnectionTest, WithoutVersionBufferOnlyTheInterfaceIsAsked)
{
    device.reply(cmd::GetVersion, U32(1234));
    char text[8] = "kept";
    // The pointer is valid but the size is 0: the size alone is enough to leave out GetVersion.
    const int32_t handle = Open(text, 0);
    EXPECT_EQ(Codes(device.requests()), std::vector<uint32_t>{cmd::GetInterfaceVersion});
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(TavoClose(handle), 0u);
}

struct TextCase {
    uint32_t firmware;
    // Counts the terminator: 8 leaves room for seven digits.
    int32_t size;
    const char *text;
};

class VersionText : public ConnectionTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(VersionText, IsZeroPaddedAndCutToTheBuffer)
{
    const TextCase c = GetParam();
    device.reply(cmd::GetVersion, U32(c.firmware));
    // The buffer lies inside a guard region that must stay untouched.
    char region[64];
    std::memset(region, '#', sizeof region);
    // Starting at 8, the largest size used, 50, ends at byte 57, inside the region.
    char *buffer = region + 8;
    const int32_t handle = Open(buffer, c.size);
    EXPECT_EQ(std::string(buffer), c.text);
    // The bytes written including the terminator. The loop also covers the unused rest of the
    // buffer: "00001234" in 50 bytes takes 9, so bytes 17 to 57 must not be cleared or padded.
    const size_t used = std::strlen(c.text) + 1;
    for (size_t i = 0; i < sizeof region; ++i) {
        if (i < 8 || i >= 8 + used) {
            EXPECT_EQ(region[i], '#') << "byte " << i;
        }
    }
    EXPECT_EQ(TavoClose(handle), 0u);
}

// Eight digits are a minimum width, so 123456789 appears in full. With a size of 1 only the
// terminator fits.
INSTANTIATE_TEST_SUITE_P(Texts, VersionText,
                         ::testing::Values(TextCase{1234, 50, "00001234"},
                                           TextCase{1234, 9, "00001234"},
                                           TextCase{1234, 8, "0000123"}, TextCase{1234, 1, ""},
                                           TextCase{0, 50, "00000000"},
                                           TextCase{123456789, 50, "123456789"}),
                         [](const auto &info) {
                             // The size is part of the name because 1234 occurs with several sizes
                             // and test names must be unique.
                             return "Firmware" + std::to_string(info.param.firmware) + "Into" +
                                    std::to_string(info.param.size);
                         });

// A negative size must not be taken for a huge unsigned one. The open itself still succeeds.
TEST_F(ConnectionTest, NegativeVersionSizeWritesNothing)
{
    device.reply(cmd::GetVersion, U32(1234));
    char region[16];
    std::memset(region, '#', sizeof region);
    const int32_t handle = Open(region, -1);
    for (char ch : region)
        EXPECT_EQ(ch, '#');
    EXPECT_EQ(TavoClose(handle), 0u);
}

// The text is written before the interface check, so a caller can still see which firmware the
// refused device runs.
TEST_F(ConnectionTest, VersionTextIsKeptWhenTheInterfaceCheckFails)
{
    device.reply(cmd::GetVersion, U32(1234));
    device.reply(cmd::GetInterfaceVersion, InterfaceVersion(1, 3));
    char text[50] = {};
    int32_t handle = -1;
    EXPECT_EQ(TavoOpen(device.addressHostOrder(), &handle, 1000, text, sizeof text),
              Tavo_IFVersionInv);
    EXPECT_EQ(handle, 0);
    EXPECT_STREQ(text, "00001234");
}

// Each way an open can fail after the connection was made; the device is
// scripted by the case, the open's result and what is left are checked.
struct FailureCase {
    const char *name;
    void (*script)(tavosim::ScriptedDevice &);
    // The Version cases need a buffer, or GetVersion would never be sent. InterfaceTooOld sets it
    // as well, to fail after a version exchange that succeeded.
    bool withVersion;
    uint32_t result;
};

class FailedOpen : public ConnectionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedOpen, LeavesNoHandleAndNoDescriptor)
{
    const FailureCase c = GetParam();
    // A connection opened and closed first tells the handle number that the
    // failed attempt will reserve: numbers are handed out round-robin.
    const int32_t before = Open();
    ASSERT_EQ(TavoClose(before), 0u);
    // The device's sockets belong to this process too, so its side must be closed before the
    // descriptors are counted below.
    ASSERT_TRUE(DeviceSawClosed(1));
    // Comes before the case's script, which may override it with a failing answer.
    device.reply(cmd::GetVersion, U32(1));
    c.script(device);
    const int descriptors = OpenDescriptors();

    char text[50];
    int32_t handle = -1;
    EXPECT_EQ(TavoOpen(device.addressHostOrder(), &handle, 1000, c.withVersion ? text : nullptr,
                       c.withVersion ? 50 : 0),
              c.result);
    EXPECT_EQ(handle, 0);
    void *object = nullptr;
    // The failed attempt took the number after `before`; looking it up must find nothing.
    EXPECT_EQ(Tavo_RetrieveHandlePtr(before + 1, &object), Tavo_InvalidHandle);
    // Two in total, the first open and the failed one. This wait has to precede the descriptor
    // count, or the device's end might still be open.
    EXPECT_TRUE(DeviceSawClosed(2));
    EXPECT_EQ(OpenDescriptors(), descriptors);

    // The reserved number was released, and the next open goes on from it.
    device.unscript(cmd::GetInterfaceVersion);
    device.reply(cmd::GetInterfaceVersion, InterfaceVersion(1, 4));
    // Opened without a version buffer, so a GetVersion failure that the case left scripted plays
    // no part.
    const int32_t next = Open();
    // A released number is not reused at once: if `before` is 5, the failed open takes 6 and this
    // one gets 7.
    EXPECT_EQ(next, before + 2);
    EXPECT_EQ(TavoClose(next), 0u);
}

// Failures of the version query come through with their own code, but whatever goes wrong in the
// interface query becomes Tavo_IFVersionInv, even a closed connection. VersionTooShort sends one
// byte where the version takes four.
INSTANTIATE_TEST_SUITE_P(
    Paths, FailedOpen,
    ::testing::Values(FailureCase{"VersionRefused",
                                  [](tavosim::ScriptedDevice &d) {
                                      d.script(cmd::GetVersion, Reply::ErrorFrame());
                                  },
                                  true, Tavo_FuncNotSupp},
                      FailureCase{"VersionReset",
                                  [](tavosim::ScriptedDevice &d) {
                                      d.scriptOnce(cmd::GetVersion, Reply::CloseRst());
                                  },
                                  true, Tavo_ConnReset},
                      FailureCase{"VersionTooShort",
                                  [](tavosim::ScriptedDevice &d) {
                                      d.script(cmd::GetVersion, Reply::WithPayload({1}));
                                  },
                                  true, Tavo_IllegalParameter},
                      FailureCase{"InterfaceRefused",
                                  [](tavosim::ScriptedDevice &d) {
                                      d.scriptOnce(cmd::GetInterfaceVersion,
                                                   Reply::ErrorFrame(0xC0000001u));
                                  },
                                  false, Tavo_IFVersionInv},
                      FailureCase{"InterfaceClosed",
                                  [](tavosim::ScriptedDevice &d) {
                                      d.scriptOnce(cmd::GetInterfaceVersion, Reply::CloseFin());
                                  },
                                  false, Tavo_IFVersionInv},
                      FailureCase{"InterfaceTooOld",
                                  [](tavosim::ScriptedDevice &d) {
                                      d.scriptOnce(cmd::GetInterfaceVersion,
                                                   Reply::WithPayload(InterfaceVersion(1, 3)));
                                  },
                                  true, Tavo_IFVersionInv}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, NothingListeningGivesCantConnectAndLeavesNothing)
{
    // No listener was set up on this address. The scripted device is not involved, so there is no
    // disconnect to wait for before counting.
    const uint32_t nowhere = tavosim::ParseIPv4(tavosim::UniqueLoopbackAddress());
    const int descriptors = OpenDescriptors();
    int32_t handle = -1;
    EXPECT_EQ(TavoOpen(nowhere, &handle, 1000, nullptr, 0), Tavo_CantConnect);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(ConnectionTest, FullHandleTableGivesOutOfMemoryAndLeavesNothing)
{
    static int dummy;
    std::vector<int32_t> taken;
    int32_t h = 0;
    // Takes handles until the table has none left, so the open below cannot reserve one.
    while (Tavo_ReserveHandle(&h, &dummy) == 0)
        taken.push_back(h);
    const int descriptors = OpenDescriptors();
    int32_t handle = -1;
    EXPECT_EQ(TavoOpen(device.addressHostOrder(), &handle, 1000, nullptr, 0), Tavo_OutOfMemory);
    EXPECT_EQ(handle, 0);
    // No request, yet one accepted connection: the handle is reserved after the connect and before
    // the handshake, so this failure must close a socket that is already connected.
    EXPECT_TRUE(device.requests().empty());
    EXPECT_TRUE(DeviceSawClosed(1));
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // The table outlives this test, so the numbers must go back or later opens would fail. The
    // checks above are EXPECTs, which let the test run on to this point.
    for (int32_t t : taken)
        Tavo_FreeHandle(t);
}

TEST_F(ConnectionTest, OpenFillsAxisAndPortRecords)
{
    const int32_t handle = Open();
    const Connection *conn = Record(handle);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->OwnHandle, handle);
    EXPECT_EQ(conn->FifoSize, 262144);
    // Opening sets up the command socket only; there is no UDP socket yet.
    EXPECT_EQ(conn->Link.UdpSocket, Tavo_NoSocket);
    EXPECT_EQ(conn->Layout.RawEntrySize, 50);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(conn->Axes[i].ParentHandle, handle);
        EXPECT_EQ(conn->Axes[i].Index, i);
    }
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(conn->Ports[i].ParentHandle, handle);
        // Eight records form two groups of four with the index starting over: port 5 has Index 1
        // and Output 1.
        EXPECT_EQ(conn->Ports[i].Index, i % 4);
        EXPECT_EQ(conn->Ports[i].Output, i > 3 ? 1 : 0);
    }
    int32_t status = -1;
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(TavoClose(handle), 0u);
}

// Needs no device, hence no fixture.
TEST(HostLookup, DottedAddressAndUnknownName)
{
    uint32_t address = 0;
    EXPECT_EQ(TavoGetHostIP("127.1.2.3", &address), 0u);
    // The first number goes into the top byte: 127, 1, 2, 3 become 7F, 01, 02, 03.
    EXPECT_EQ(address, 0x7F010203u);
    // The top-level name "invalid" is reserved and never resolves, so the lookup fails on any
    // network that follows the standard.
    EXPECT_EQ(TavoGetHostIP("no-such-device.invalid", &address), Tavo_HostNotFound);
}

} // namespace
