// Working with an open connection: the link test, version queries,
// identification, the connection status, and the command wrappers of the
// master role and the streaming switch.
#include "connection_test_support.h"

#include "Tavo_cmd/connection.h"
#include "tavosim/commands.h"

#include <cstring>
#include <numeric>
#include <string>

using namespace conntest;
using tavosim::Reply;

namespace {

// Exercises calls on a connection that is already open, checking the returned codes, what reaches
// the caller's memory and the frames that the scripted device logged. The fixture opens a handle
// and keeps the record behind it: public functions are called with the handle, the TavoCmd_
// wrappers with the record while its CommandLock is held. A test scripts the device's answer
// first, makes the call, then inspects the log. Parameterised suites vary the payload size, the
// outcome of a single exchange and the device status that decides over MasterFlag.
class OpenConnection : public ConnectionTest {
protected:
    void SetUp() override
    {
        handle = Open();
        conn = Record(handle);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use conn
        // without checking it again. TearDown still runs.
        ASSERT_NE(conn, nullptr);
        // The handshake inside Open has already sent GetInterfaceVersion. Left in the log, it
        // would become log[0] and put the request counts off by one.
        device.clearLog();
    }
    void TearDown() override { TavoClose(handle); }

    // The handler builds its answer from the payload of the request at hand, so one call serves
    // tests of any size.
    void EchoTestData()
    {
        device.onRequest(cmd::TestConnection,
                         [](const tavosim::Frame &f) { return Reply::WithPayload(f.payload); });
    }

    int32_t handle = 0;
    Connection *conn = nullptr;
};

// Bytes count up from 7 and wrap after 255, so Pattern(10) is 7 to 16 and element 249 is 0.
// Neighbouring bytes differ, which makes a copy shifted by one byte show up.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t{7});
    return v;
}

class TestConnectionSize : public OpenConnection, public ::testing::WithParamInterface<int32_t> {};

TEST_P(TestConnectionSize, EchoComesBackUnchanged)
{
    EchoTestData();
    const int32_t n = GetParam();
    const auto data = Pattern(static_cast<size_t>(n));
    // One byte more than the call may write. It serves as the sentinel checked below and keeps
    // back() valid when n is 0.
    std::vector<uint8_t> echo(static_cast<size_t>(n) + 1, 0xEE);
    // Starts at -1 so that a call that never wrote the count cannot pass the case n = 0.
    int32_t echoed = -1;
    ASSERT_EQ(TavoTestConnection(handle, data.data(), echo.data(), n, &echoed), 0u);
    EXPECT_EQ(echoed, n);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), echo.begin()));
    EXPECT_EQ(echo.back(), 0xEE);
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 1u);
    // The length field counts the 12-byte header as well: 100 test bytes give 112.
    EXPECT_EQ(log[0].frame.length, static_cast<uint32_t>(12 + n));
    EXPECT_EQ(log[0].frame.payload, data);
}

// 0 sends a bare header. 1588 is the largest size accepted, making a frame of 12 + 1588 = 1600
// bytes; the next test shows 1589 refused.
INSTANTIATE_TEST_SUITE_P(Sizes, TestConnectionSize, ::testing::Values(0, 1, 100, 1588));

TEST_F(OpenConnection, TestDataBeyondAFrameIsRefusedUnsent)
{
    // With the echo in place an oversized request would be answered, so the refusal has to come
    // from the size check before sending.
    EchoTestData();
    const auto data = Pattern(1589);
    std::vector<uint8_t> echo(1589);
    int32_t echoed = -1;
    EXPECT_EQ(TavoTestConnection(handle, data.data(), echo.data(), 1589, &echoed),
              Tavo_IllegalParameter);
    // The count is cleared on a refusal too, not left at -1.
    EXPECT_EQ(echoed, 0);
    EXPECT_EQ(TavoTestConnection(handle, data.data(), echo.data(), -1, &echoed),
              Tavo_IllegalParameter);
    EXPECT_EQ(device.requestCount(), 0u);
}

// The count and the copy follow different limits: echoed reports the 300 bytes the device sent,
// while only the 10 bytes the caller has room for are written.
TEST_F(OpenConnection, LongerEchoStaysInsideTheCallersBuffer)
{
    // The device sends back more than it was given.
    device.reply(cmd::TestConnection, Pattern(300));
    const auto data = Pattern(10);
    uint8_t region[64];
    std::memset(region, 0xEE, sizeof region);
    uint8_t *echo = region + 16;
    int32_t echoed = -1;
    ASSERT_EQ(TavoTestConnection(handle, data.data(), echo, 10, &echoed), 0u);
    EXPECT_EQ(echoed, 300);
    // Both patterns start at 7, so the first 10 of the 300 bytes equal the data sent.
    EXPECT_EQ(0, std::memcmp(echo, data.data(), 10));
    for (size_t i = 0; i < sizeof region; ++i) {
        // The buffer is region[16] to region[25]; the bytes on both sides of it must keep their
        // fill.
        if (i < 16 || i >= 26) {
            EXPECT_EQ(region[i], 0xEE) << "byte " << i;
        }
    }
}

// A short echo is no error for the call: it returns 0, and the caller has to compare echoed with
// the size it sent. Bytes past the third stay as they were.
TEST_F(OpenConnection, ShorterEchoReportsItsLength)
{
    device.reply(cmd::TestConnection, Pattern(3));
    const auto data = Pattern(10);
    std::vector<uint8_t> echo(10, 0xEE);
    int32_t echoed = -1;
    ASSERT_EQ(TavoTestConnection(handle, data.data(), echo.data(), 10, &echoed), 0u);
    EXPECT_EQ(echoed, 3);
    EXPECT_EQ(echo[3], 0xEE);
}

TEST_F(OpenConnection, FailedTestReportsNothingEchoed)
{
    device.script(cmd::TestConnection, Reply::ErrorFrame());
    const auto data = Pattern(10);
    std::vector<uint8_t> echo(10);
    int32_t echoed = -1;
    EXPECT_EQ(TavoTestConnection(handle, data.data(), echo.data(), 10, &echoed), Tavo_FuncNotSupp);
    EXPECT_EQ(echoed, 0);
    EXPECT_EQ(TavoTestConnection(0, data.data(), echo.data(), 10, &echoed), Tavo_InvalidHandle);
    EXPECT_EQ(echoed, 0);
}

TEST_F(OpenConnection, VersionOfAnOpenConnection)
{
    device.reply(cmd::GetVersion, U32(20240));
    char text[12];
    std::memset(text, '#', sizeof text);
    // 20240 is padded to "00020240"; a size of 6 leaves room for five digits and the terminator,
    // which lands in text[5].
    ASSERT_EQ(TavoGetVersion(handle, text, 6), 0u);
    EXPECT_STREQ(text, "00020");
    EXPECT_EQ(text[6], '#');
    std::memset(text, '#', sizeof text);
    // A size of zero or less still succeeds but writes nothing, not even a terminator.
    ASSERT_EQ(TavoGetVersion(handle, text, 0), 0u);
    ASSERT_EQ(TavoGetVersion(handle, text, -5), 0u);
    EXPECT_EQ(text[0], '#');

    device.script(cmd::GetVersion, Reply::ErrorFrame(0xC0000001u));
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(TavoGetVersion(handle, text, sizeof text), Tavo_AccNotAllowed);
    EXPECT_EQ(text[0], '#');
}

TEST_F(OpenConnection, IdentifyChecksModeAndDeviceStatus)
{
    // The one-byte answer is the device's status: 0 gives success, and the 3 scripted further down
    // turns into Tavo_IllegalParameter.
    device.reply(cmd::IdentifyTavo, {0});
    EXPECT_EQ(TavoIdentify(handle, 2), Tavo_ParamInvalid);
    EXPECT_EQ(TavoIdentify(0, 2), Tavo_ParamInvalid); // the range is checked first
    EXPECT_EQ(device.requestCount(), 0u);
    EXPECT_EQ(TavoIdentify(handle, 1), 0u);
    EXPECT_EQ(TavoIdentify(handle, 0), 0u);
    device.reply(cmd::IdentifyTavo, {3});
    EXPECT_EQ(TavoIdentify(handle, 1), Tavo_IllegalParameter);
    const auto log = device.requests();
    // Three, because the two calls with mode 2 sent nothing, while the call the device turned down
    // did go out.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].frame.payload, std::vector<uint8_t>{1});
    EXPECT_EQ(log[1].frame.payload, std::vector<uint8_t>{0});
}

// axes[0] is a live handle, but of an axis. Functions that need a connection must tell the two
// apart instead of using the axis as a connection record.
TEST_F(OpenConnection, ChildHandlesAreNoConnectionHandles)
{
    int32_t axes[1];
    uint32_t made = 0;
    ASSERT_EQ(TavoGetAxis(handle, axes, 1, &made), 0u);
    uint32_t word = 0;
    int32_t status = 0;
    EXPECT_EQ(TavoGetInterfaceVersion(axes[0], &word), Tavo_InvalidHandle);
    EXPECT_EQ(TavoGetConnectionStatus(axes[0], &status), Tavo_InvalidHandle);
    EXPECT_EQ(TavoReset(axes[0]), Tavo_InvalidHandle);
    EXPECT_EQ(TavoSetTimeout(axes[0], 500), Tavo_InvalidHandle);
    EXPECT_EQ(device.requestCount(), 0u);
}

struct StatusCase {
    const char *name;
    Reply answer;
    uint32_t result;
    // What TavoGetConnectionStatus reports afterwards. A refusal counts as 0, since a complete
    // answer arrived; a time-out gives 2, a lost connection 3 and a malformed answer 4.
    int32_t status;
};

class LinkStatus : public OpenConnection, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(LinkStatus, FollowsTheLastExchange)
{
    // Keeps the silent case short: a new connection would wait 3000 ms.
    ASSERT_EQ(TavoSetTimeout(handle, 200), 0u);
    device.scriptOnce(cmd::GetInterfaceVersion, GetParam().answer);
    uint32_t word = 0;
    EXPECT_EQ(TavoGetInterfaceVersion(handle, &word), GetParam().result);
    int32_t status = -1;
    // The query itself succeeds even when the link has failed; the state comes back only through
    // status.
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
    EXPECT_EQ(status, GetParam().status);
}

// BadLength announces 4 bytes in total, less than the 12-byte header, so no valid frame can have
// that length.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, LinkStatus,
    ::testing::Values(StatusCase{"Refused", Reply::ErrorFrame(0xC0000001u), Tavo_AccNotAllowed, 0},
                      StatusCase{"Silent", Reply::NoAnswer(), Tavo_ConnTimeout, 2},
                      StatusCase{"Reset", Reply::CloseRst(), Tavo_ConnReset, 3},
                      StatusCase{"Closed", Reply::CloseFin(), Tavo_ConnReset, 3},
                      StatusCase{"BadLength", Reply::WithPayload({}).withLength(4),
                                 Tavo_InvalidResponse, 4}),
    [](const ::testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// The master role and the streaming switch: the device's Status decides,
// and MasterFlag follows only a success.
struct MasterCase {
    const char *name;
    uint32_t code;
    std::vector<uint8_t> reply;
    // A plain function pointer, so the switch argument of TavoCmd_EnDisSoftRT is fixed by the
    // small functions below.
    uint32_t (*call)(Connection &);
    // In the granted cases this is the opposite of flagAfter, so a flag that was never touched
    // fails the test.
    int32_t flagBefore;
    uint32_t result;
    int32_t flagAfter;
    std::vector<uint8_t> request;
};

class MasterRole : public OpenConnection, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(MasterRole, StatusDecidesAndMasterFlagFollows)
{
    const MasterCase &c = GetParam();
    device.reply(c.code, c.reply);
    conn->MasterFlag = c.flagBefore;
    uint32_t r = 0;
    {
        // Scoped to the one call, so the lock is free again before the checks and before TearDown
        // closes the handle.
        TavoLockGuard guard(conn->CommandLock);
        r = c.call(*conn);
    }
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(conn->MasterFlag, c.flagAfter);
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].frame.code, c.code);
    EXPECT_EQ(log[0].frame.payload, c.request);
}

uint32_t RequestMaster(Connection &c)
{
    return TavoCmd_RequestMaster(c);
}
uint32_t ReleaseMaster(Connection &c)
{
    return TavoCmd_ReleaseMaster(c);
}
uint32_t SoftRTOn(Connection &c)
{
    return TavoCmd_EnDisSoftRT(c, 1);
}
uint32_t SoftRTOff(Connection &c)
{
    return TavoCmd_EnDisSoftRT(c, 0);
}

// The master commands answer with a four-byte status, the streaming switch with one byte.
// RequestRefusedHighByte sends {0, 0, 0, 1}: reading only the first byte would take it for a
// grant. Switching streaming on or off successfully clears MasterFlag in both cases, while a
// refusal leaves it at 1.
INSTANTIATE_TEST_SUITE_P(
    Commands, MasterRole,
    ::testing::Values(
        MasterCase{"RequestGranted", cmd::RequestMaster, U32(0), RequestMaster, 0, 0, 1, {}},
        MasterCase{"RequestRefused",
                   cmd::RequestMaster,
                   U32(1),
                   RequestMaster,
                   0,
                   Tavo_AccNotAllowed,
                   0,
                   {}},
        MasterCase{"RequestRefusedHighByte",
                   cmd::RequestMaster,
                   U32(0x01000000),
                   RequestMaster,
                   0,
                   Tavo_AccNotAllowed,
                   0,
                   {}},
        MasterCase{"ReleaseGranted", cmd::ReleaseMaster, U32(0), ReleaseMaster, 1, 0, 0, {}},
        MasterCase{"ReleaseRefused",
                   cmd::ReleaseMaster,
                   U32(2),
                   ReleaseMaster,
                   1,
                   Tavo_AccNotAllowed,
                   1,
                   {}},
        MasterCase{"SoftRTOn", cmd::EnDisableSoftRT, {0}, SoftRTOn, 1, 0, 0, {1}},
        MasterCase{"SoftRTOff", cmd::EnDisableSoftRT, {0}, SoftRTOff, 1, 0, 0, {0}},
        MasterCase{
            "SoftRTRefused", cmd::EnDisableSoftRT, {1}, SoftRTOn, 1, Tavo_AccNotAllowed, 1, {1}}),
    [](const ::testing::TestParamInfo<MasterCase> &info) { return std::string(info.param.name); });

// An error frame carries no status to judge, so its code is mapped directly: 0xC0000000 to
// Tavo_FuncNotSupp and 0xC0000001 to Tavo_AccNotAllowed. MasterFlag must not be set by such an
// exchange.
TEST_F(OpenConnection, WrapperExchangeErrorsPassUnchanged)
{
    device.script(cmd::RequestMaster, Reply::ErrorFrame(0xC0000000u));
    device.script(cmd::EnDisableKill, Reply::ErrorFrame(0xC0000001u));
    TavoLockGuard guard(conn->CommandLock);
    EXPECT_EQ(TavoCmd_RequestMaster(*conn), Tavo_FuncNotSupp);
    EXPECT_EQ(conn->MasterFlag, 0);
    EXPECT_EQ(TavoCmd_EnableDisableKill(*conn, 1), Tavo_AccNotAllowed);
}

TEST_F(OpenConnection, KillSwitchAndCloseLinkFrames)
{
    // An empty payload is enough: unlike the streaming switch, this command succeeds without a
    // status byte.
    device.reply(cmd::EnDisableKill, {});
    TavoLockGuard guard(conn->CommandLock);
    EXPECT_EQ(TavoCmd_EnableDisableKill(*conn, 1), 0u);
    EXPECT_EQ(TavoCmd_EnableDisableKill(*conn, 0), 0u);
    // Answered by the empty CloseLink reply that the base fixture scripts.
    EXPECT_EQ(TavoCmd_CloseLink(*conn), 0u);
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].frame.payload, std::vector<uint8_t>{1});
    EXPECT_EQ(log[1].frame.payload, std::vector<uint8_t>{0});
    EXPECT_EQ(log[2].frame.code, cmd::CloseLink);
    EXPECT_EQ(log[2].frame.length, 12u);
}

} // namespace
