// Closing a connection: whatever the device answers, the connection is
// freed; a reset leaves a handle that still has to be closed; a running
// receiver is stopped first.
#include "connection_test_support.h"

#include "fifo.h"
#include "handles.h"
#include "platform.h"
#include "receiver_stop.h"
#include "tavosim/commands.h"

#include <atomic>
#include <cstdlib>
#include <future>
#include <string>

using namespace conntest;
using tavosim::Reply;

namespace {

struct CloseCase {
    const char *name;
    Reply answer;
    uint32_t result;
};

class CloseAnswer : public ConnectionTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseAnswer, FreesTheConnectionAndItsChildren)
{
    const CloseCase &c = GetParam();
    device.script(cmd::CloseLink, c.answer);
    const int descriptors = OpenDescriptors();
    const int32_t handle = Open();
    // A silent device is waited for only as long as the time-out.
    ASSERT_EQ(TavoSetTimeout(handle, 200), 0u);
    int32_t axes[3];
    uint32_t made = 0;
    ASSERT_EQ(TavoGetAxis(handle, axes, 3, &made), 0u);

    EXPECT_EQ(TavoClose(handle), c.result);
    int32_t status = 0;
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), Tavo_InvalidHandle);
    void *object = nullptr;
    EXPECT_EQ(Tavo_RetrieveHandlePtr(axes[0], &object), Tavo_InvalidHandle);
    EXPECT_EQ(TavoClose(handle), Tavo_InvalidHandle);
    EXPECT_TRUE(DeviceSawClosed(1));
    EXPECT_EQ(DescriptorsBackTo(descriptors), descriptors);
    EXPECT_EQ(Codes(device.requests()).back(), cmd::CloseLink);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CloseAnswer,
    ::testing::Values(CloseCase{"Acknowledged", Reply::WithPayload({}), 0},
                      CloseCase{"ResetByDevice", Reply::CloseRst(), 0},
                      // An orderly close during the exchange is a reset by the peer too.
                      CloseCase{"ClosedByDevice", Reply::CloseFin(), 0},
                      CloseCase{"Refused", Reply::ErrorFrame(), Tavo_FuncNotSupp},
                      CloseCase{"NeverAnswered", Reply::NoAnswer(), Tavo_ConnTimeout},
                      CloseCase{"BadLength", Reply::WithPayload({}).withLength(5000),
                                Tavo_InvalidResponse}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, CloseRefusesChildHandles)
{
    const int32_t handle = Open();
    int32_t axes[1];
    uint32_t made = 0;
    ASSERT_EQ(TavoGetAxis(handle, axes, 1, &made), 0u);
    EXPECT_EQ(TavoClose(axes[0]), Tavo_InvalidHandle);
    EXPECT_EQ(TavoClose(0), Tavo_InvalidHandle);
    EXPECT_EQ(TavoClose(8193), Tavo_InvalidHandle);
    int32_t status = -1;
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
    EXPECT_EQ(TavoClose(handle), 0u);
}

TEST_F(ConnectionTest, ResetSendsTheKeyAndClosesTheCommandSocket)
{
    const int descriptors = OpenDescriptors();
    const int32_t handle = Open();
    EXPECT_EQ(TavoReset(handle), 0u);
    EXPECT_TRUE(device.waitForDisconnect(5s));
    EXPECT_EQ(DescriptorsBackTo(descriptors), descriptors);
    int32_t status = -1;
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
    EXPECT_EQ(status, 1);

    const auto log = device.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].frame.code, cmd::ResetTavo);
    EXPECT_EQ(log[1].frame.length, 13u);
    EXPECT_EQ(log[1].frame.payload, std::vector<uint8_t>{TAVO_RESET_KEY});

    // Later commands send nothing and fail as a send error.
    uint32_t word = 0;
    EXPECT_EQ(TavoGetInterfaceVersion(handle, &word), Tavo_SendError);
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(TavoSetTimeout(handle, 500), Tavo_IllegalParameter);
    EXPECT_EQ(TavoClose(handle), Tavo_SendError);
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), Tavo_InvalidHandle);
    EXPECT_EQ(device.requests().size(), 2u);
    EXPECT_EQ(DescriptorsBackTo(descriptors), descriptors);
}

// A stand-in for the soft-realtime receiver: it runs until asked to stop,
// and then, like a data callback that is still running, sends one command
// on its own connection.
class StreamingConnection : public ConnectionTest {
protected:
    static void Receive(void *argument)
    {
        auto *self = static_cast<StreamingConnection *>(argument);
        while (self->conn->StopRequest == 0)
            Tavo_Sleep(1);
        uint32_t word = 0;
        self->callbackResult = TavoGetInterfaceVersion(self->handle, &word);
        self->requestsWhenEnded = self->device.requestCount();
        self->ended = true;
    }

    void StartStreaming()
    {
        handle = Open();
        conn = Record(handle);
        ASSERT_NE(conn, nullptr);
        TavoLockGuard guard(conn->CommandLock);
        {
            TavoLockGuard fifo(conn->FifoLock);
            ASSERT_EQ(Tavo_CreateFIFO(&conn->Fifo, conn->FifoSize, conn->Layout.RawEntrySize), 0u);
        }
        uint32_t address = 0;
        uint32_t port = 0;
        ASSERT_EQ(Tavo_OpenUDP(conn->Link.Socket, &conn->Link.UdpSocket, &address, &port), 0u);
        conn->StopRequest = 0;
        ASSERT_EQ(Tavo_StartThread(Receive, this, &conn->Thread), 0u);
        conn->SoftRTActive = 1;
    }

    void ReplyToStreamingCommands()
    {
        device.reply(cmd::RequestMaster, U32(0));
        device.reply(cmd::ReleaseMaster, U32(0));
        device.reply(cmd::EnDisableSoftRT, {0});
    }

    int32_t handle = 0;
    Connection *conn = nullptr;
    std::atomic<bool> ended{false};
    std::atomic<uint32_t> callbackResult{~0u};
    std::atomic<size_t> requestsWhenEnded{0};
};

TEST_F(StreamingConnection, StopSequenceReleasesTheLockWhileItWaits)
{
    StartStreaming();
    device.clearLog();
    // The caller's side of the sequence runs on a thread of its own, holding
    // CommandLock as a mode switch or a close does. Were the lock kept while
    // joining, the receiver's command would wait for it forever; the deadline
    // turns that into a failure instead of a hang.
    auto stop = std::async(std::launch::async, [&] {
        Tavo_AcquireThreadLock(&conn->CommandLock);
        const uint32_t r = Tavo_StopReceiver(*conn);
        Tavo_ReleaseThreadLock(&conn->CommandLock);
        return r;
    });
    if (stop.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the stop sequence kept CommandLock while joining the receiver";
        std::_Exit(1);
    }
    EXPECT_EQ(stop.get(), 0u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(callbackResult, 0u);
    EXPECT_EQ(conn->SoftRTActive, 0);
    EXPECT_EQ(conn->StopRequest, 0);
    EXPECT_EQ(conn->Fifo.Buffer, nullptr);
    // The UDP socket is the caller's to close.
    EXPECT_NE(conn->Link.UdpSocket, Tavo_NoSocket);
    EXPECT_EQ(TavoClose(handle), 0u);
}

struct StreamingCloseCase {
    int32_t masterFlag;
    std::vector<uint32_t> codes; // what the close sends after the receiver's command
};

class StreamingClose : public StreamingConnection,
                       public ::testing::WithParamInterface<StreamingCloseCase> {};

TEST_P(StreamingClose, StopsTheReceiverBeforeSwitchingStreamingOff)
{
    const int descriptors = OpenDescriptors();
    ReplyToStreamingCommands();
    StartStreaming();
    conn->MasterFlag = GetParam().masterFlag;
    device.clearLog();

    EXPECT_EQ(TavoClose(handle), 0u);
    EXPECT_TRUE(ended);
    EXPECT_EQ(callbackResult, 0u);
    // Nothing of the close went out before the receiver had ended.
    EXPECT_EQ(requestsWhenEnded, 1u);
    std::vector<uint32_t> expected{cmd::GetInterfaceVersion};
    expected.insert(expected.end(), GetParam().codes.begin(), GetParam().codes.end());
    const auto log = device.requests();
    EXPECT_EQ(Codes(log), expected);
    for (const auto &f : log) {
        if (f.frame.code == cmd::EnDisableSoftRT) {
            EXPECT_EQ(f.frame.payload, std::vector<uint8_t>{0});
        }
    }
    EXPECT_TRUE(DeviceSawClosed(1));
    EXPECT_EQ(DescriptorsBackTo(descriptors), descriptors); // the UDP socket too
}

INSTANTIATE_TEST_SUITE_P(
    MasterRole, StreamingClose,
    ::testing::Values(
        StreamingCloseCase{
            0, {cmd::RequestMaster, cmd::EnDisableSoftRT, cmd::ReleaseMaster, cmd::CloseLink}},
        StreamingCloseCase{1, {cmd::EnDisableSoftRT, cmd::ReleaseMaster, cmd::CloseLink}}),
    [](const auto &info) {
        return std::string(info.param.masterFlag != 0 ? "Master" : "NotMaster");
    });

TEST_F(StreamingConnection, CloseIgnoresRefusalsOfTheStreamingSwitch)
{
    const int descriptors = OpenDescriptors();
    device.script(cmd::RequestMaster, Reply::ErrorFrame(0xC0000001u));
    device.reply(cmd::EnDisableSoftRT, {1});
    device.reply(cmd::ReleaseMaster, U32(1));
    StartStreaming();
    EXPECT_EQ(TavoClose(handle), 0u);
    EXPECT_TRUE(DeviceSawClosed(1));
    EXPECT_EQ(DescriptorsBackTo(descriptors), descriptors);
}

TEST_F(StreamingConnection, CloseAfterResetWhileStreamingClosesTheUdpSocket)
{
    const int descriptors = OpenDescriptors();
    StartStreaming();
    EXPECT_EQ(TavoReset(handle), 0u);
    int32_t status = -1;
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(TavoClose(handle), Tavo_SendError);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(DeviceSawClosed(1));
    EXPECT_EQ(DescriptorsBackTo(descriptors), descriptors);
}

} // namespace
