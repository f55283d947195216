// Switching soft-realtime mode on and off: the commands in their order, the
// state left behind by every failure, and what closing a streaming
// connection does.
#include "stream_fixture.h"
#include "tavosim/commands.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <mutex>

namespace streamtest {
namespace {

using cmd::EnDisableSoftRT;
using cmd::ReleaseMaster;
using cmd::RequestMaster;

bool Active(int32_t handle)
{
    return Record(handle)->SoftRTActive.load() != 0;
}

bool HasFifo(int32_t handle)
{
    Connection *c = Record(handle);
    TavoLockGuard guard(c->FifoLock);
    return c->Fifo.Buffer != nullptr;
}

// Nothing of the receiver is left: no flag, no FIFO, no UDP socket.
void ExpectOff(int32_t handle)
{
    EXPECT_FALSE(Active(handle));
    EXPECT_FALSE(HasFifo(handle));
    EXPECT_EQ(Record(handle)->Link.UdpSocket, Tavo_NoSocket);
}

class SelectMode : public StreamTest {};

TEST_F(SelectMode, ModeAboveOneIsRefusedWithoutTraffic)
{
    EXPECT_EQ(TavoSelectMode(conn, 2), Tavo_ParamInvalid);
    EXPECT_EQ(TavoSelectMode(0, 2), Tavo_ParamInvalid);
    EXPECT_EQ(device.requestCount(), 0u);
}

TEST_F(SelectMode, HandleKindsAreChecked)
{
    int32_t axes[3] = {};
    uint32_t made = 0;
    ASSERT_EQ(TavoGetAxis(conn, axes, 3, &made), 0u);
    EXPECT_EQ(TavoSelectMode(axes[0], 1), Tavo_InvalidHandle);
    EXPECT_EQ(TavoSelectMode(0, 1), Tavo_InvalidHandle);
    EXPECT_EQ(device.requestCount(), 0u);
}

TEST_F(SelectMode, SwitchOnAndOffSendTheirCommandsInOrder)
{
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    auto log = device.requests();
    EXPECT_EQ(Codes(log), (std::vector<uint32_t>{cmd::RequestMaster, cmd::SetDestIPforSoftRT,
                                                 cmd::EnDisableSoftRT}));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].frame.payload, (std::vector<uint8_t>{1}));

    // The destination is the local end of the command link and the bound port.
    const auto clients = device.clients();
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(destIp.load(), clients[0].remoteIp);
    EXPECT_GE(destPort.load(), 1024);
    EXPECT_LT(destPort.load(), 32768);
    const std::vector<uint8_t> &p = log[1].frame.payload;
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0], static_cast<uint8_t>(destIp.load())); // address d, c, b, a
    EXPECT_EQ(p[3], static_cast<uint8_t>(destIp.load() >> 24));
    EXPECT_EQ(p[4] | p[5] << 8, destPort.load());
    EXPECT_TRUE(Active(conn));
    EXPECT_TRUE(HasFifo(conn));

    device.clearLog();
    ASSERT_EQ(TavoSelectMode(conn, 0), 0u);
    log = device.requests();
    EXPECT_EQ(Codes(log), (std::vector<uint32_t>{cmd::RequestMaster, cmd::EnDisableSoftRT,
                                                 cmd::ReleaseMaster}));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].frame.payload, (std::vector<uint8_t>{0}));
    ExpectOff(conn);
}

TEST_F(SelectMode, SwitchOffWhileOffStillTellsTheDevice)
{
    ASSERT_EQ(TavoSelectMode(conn, 0), 0u);
    EXPECT_EQ(
        Codes(device.requests()),
        (std::vector<uint32_t>{cmd::RequestMaster, cmd::EnDisableSoftRT, cmd::ReleaseMaster}));
    ExpectOff(conn);
}

TEST_F(SelectMode, HoldingTheMasterRoleSkipsTheRequest)
{
    Record(conn)->MasterFlag = 1; // as after a successful RequestMaster
    ASSERT_EQ(TavoSelectMode(conn, 0), 0u);
    EXPECT_EQ(Codes(device.requests()), (std::vector<uint32_t>{cmd::EnDisableSoftRT}));
}

TEST_F(SelectMode, SwitchingOnTwiceKeepsOneReceiver)
{
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    const int threads = Threads();
    const int fds = OpenDescriptors();
    const uint16_t port = destPort.load();
    ASSERT_TRUE(Send(Numbered(1)));
    ASSERT_TRUE(WaitForEntries(1));

    device.clearLog();
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    EXPECT_EQ(Codes(device.requests()),
              (std::vector<uint32_t>{cmd::RequestMaster, cmd::EnDisableSoftRT}));
    EXPECT_EQ(Threads(), threads);
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_EQ(EntryCount(), 1); // the same FIFO
    ASSERT_TRUE(Send(Numbered(2)));
    EXPECT_TRUE(WaitForEntries(2));
    EXPECT_EQ(destPort.load(), port);
}

TEST_F(SelectMode, RefusedMasterChangesNothing)
{
    device.reply(cmd::RequestMaster, conntest::U32(1));
    const int fds = OpenDescriptors();
    EXPECT_EQ(TavoSelectMode(conn, 1), Tavo_AccNotAllowed);
    EXPECT_EQ(Codes(device.requests()), (std::vector<uint32_t>{cmd::RequestMaster}));
    ExpectOff(conn);
    EXPECT_EQ(OpenDescriptors(), fds);
}

struct DestCase {
    uint8_t status;
    uint32_t result;
};

TEST_F(SelectMode, RefusedDestinationLeavesNoSocketAndNoFifo)
{
    const DestCase cases[] = {
        {2, Tavo_DestIPUnreach}, {3, Tavo_BroadcastInv},    {4, Tavo_PortNoInv},
        {5, Tavo_SoftRTEn},      {1, Tavo_InvalidResponse}, {9, Tavo_InvalidResponse},
    };
    const int fds = OpenDescriptors();
    const int threads = Threads();
    for (const DestCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        destStatus = c.status;
        device.clearLog();
        EXPECT_EQ(TavoSelectMode(conn, 1), c.result);
        EXPECT_EQ(Codes(device.requests()),
                  (std::vector<uint32_t>{cmd::RequestMaster, cmd::SetDestIPforSoftRT,
                                         cmd::ReleaseMaster}));
        ExpectOff(conn);
        EXPECT_EQ(OpenDescriptors(), fds);
        EXPECT_EQ(Threads(), threads);
    }
    // A later switch-on starts cleanly.
    destStatus = 0;
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    ASSERT_TRUE(Send(Numbered(5)));
    EXPECT_TRUE(WaitForEntries(1));
}

// Lets the process open only `spare` more descriptors until it goes out of
// scope: a new descriptor takes the lowest free number, and the limit is one
// above the highest number allowed.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int spare)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree + spare);
        ok_ = lowestFree >= 0 && setrlimit(RLIMIT_NOFILE, &tight) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;
    bool Ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

// A switch-on that cannot open its UDP socket leaves the mode off, releases
// the master role it asked for and leaves no descriptor or thread behind.
// One descriptor to spare is enough: the receiver's wake-up needs none of
// its own.
TEST_F(SelectMode, FailedReceiverSetUpLeavesOffAndReleasesTheMaster)
{
    const int fds = OpenDescriptors();
    const int threads = Threads();
    // One switch on and off first: under the limit nothing may need a
    // descriptor that is not the library's, and the sanitizers' checks of
    // code run for the first time take one.
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    ASSERT_EQ(TavoSelectMode(conn, 0), 0u);
    const int32_t handle = conn;
    device.clearLog();
    uint32_t result = 0;
    {
        DescriptorLimit limit(0);
        ASSERT_TRUE(limit.Ok());
        result = TavoSelectMode(handle, 1);
    }
    EXPECT_EQ(result, Tavo_CantOpenSocket);
    EXPECT_EQ(Codes(device.requests()),
              (std::vector<uint32_t>{cmd::RequestMaster, cmd::ReleaseMaster}));
    ExpectOff(conn);
    EXPECT_EQ(Record(conn)->MasterFlag, 0);
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_TRUE(ThreadsBackTo(threads)) << Threads();

    device.clearLog();
    {
        DescriptorLimit limit(1);
        ASSERT_TRUE(limit.Ok());
        result = TavoSelectMode(handle, 1);
    }
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(
        Codes(device.requests()),
        (std::vector<uint32_t>{cmd::RequestMaster, cmd::SetDestIPforSoftRT, cmd::EnDisableSoftRT}));
    EXPECT_TRUE(Active(conn));
    ASSERT_EQ(TavoSelectMode(conn, 0), 0u);
    ExpectOff(conn);
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_TRUE(ThreadsBackTo(threads)) << Threads();
    // Nothing stands in the way of the next switch-on.
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    ASSERT_TRUE(Send(Numbered(3)));
    EXPECT_TRUE(WaitForEntries(1));
}

TEST_F(SelectMode, RefusedSwitchOnRestoresOff)
{
    device.reply(cmd::EnDisableSoftRT, {1});
    const int fds = OpenDescriptors();
    const int threads = Threads();
    EXPECT_EQ(TavoSelectMode(conn, 1), Tavo_AccNotAllowed);
    EXPECT_EQ(Codes(device.requests()),
              (std::vector<uint32_t>{cmd::RequestMaster, cmd::SetDestIPforSoftRT,
                                     cmd::EnDisableSoftRT, cmd::ReleaseMaster}));
    ExpectOff(conn);
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_TRUE(ThreadsBackTo(threads)) << Threads();
}

TEST_F(SelectMode, RefusedSwitchOnKeepsARunningReceiver)
{
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    device.reply(cmd::EnDisableSoftRT, {1});
    device.clearLog();
    EXPECT_EQ(TavoSelectMode(conn, 1), Tavo_AccNotAllowed);
    EXPECT_EQ(
        Codes(device.requests()),
        (std::vector<uint32_t>{cmd::RequestMaster, cmd::EnDisableSoftRT, cmd::ReleaseMaster}));
    EXPECT_TRUE(Active(conn));
    ASSERT_TRUE(Send(Numbered(1)));
    EXPECT_TRUE(WaitForEntries(1));
}

TEST_F(SelectMode, SwitchOffEndsOffWhateverTheDeviceAnswers)
{
    const int fds = OpenDescriptors();
    const int threads = Threads();
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    device.reply(cmd::EnDisableSoftRT, {1});
    device.clearLog();
    EXPECT_EQ(TavoSelectMode(conn, 0), Tavo_AccNotAllowed);
    EXPECT_EQ(
        Codes(device.requests()),
        (std::vector<uint32_t>{cmd::RequestMaster, cmd::EnDisableSoftRT, cmd::ReleaseMaster}));
    ExpectOff(conn);
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_TRUE(ThreadsBackTo(threads)) << Threads();

    // Also when the device does not answer at all.
    device.reply(cmd::EnDisableSoftRT, {0});
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    ASSERT_EQ(TavoSetTimeout(conn, 100), 0u);
    device.script(cmd::EnDisableSoftRT, Reply::NoAnswer());
    EXPECT_EQ(TavoSelectMode(conn, 0), Tavo_ConnTimeout);
    ExpectOff(conn);
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_TRUE(ThreadsBackTo(threads)) << Threads();
}

TEST_F(SelectMode, NewFifoAtEverySwitchOn)
{
    ASSERT_EQ(TavoSetFIFOSize(conn, 4000), 0u);
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    uint32_t size = 0;
    EXPECT_EQ(TavoGetFIFOSize(conn, &size), 0u);
    EXPECT_EQ(size, 4000u);
    ASSERT_TRUE(Send(Numbered(1)));
    ASSERT_TRUE(WaitForEntries(1));
    ASSERT_EQ(TavoSelectMode(conn, 0), 0u);
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    EXPECT_EQ(EntryCount(), 0);
}

// The data callback records whether it ran, and whether it ran after the
// close had returned.
struct CloseProbe {
    std::atomic<int> calls{0};
    std::atomic<bool> closed{false};
    std::atomic<int> callsAfterClose{0};
};

void ProbeCallback(int32_t, int32_t, void *context)
{
    auto *probe = static_cast<CloseProbe *>(context);
    ++probe->calls;
    if (probe->closed)
        ++probe->callsAfterClose;
}

TEST_F(SelectMode, CloseWhileStreamingStopsTheReceiverFirst)
{
    const int fds = OpenDescriptors();
    // The device's client thread and the stream's sender run throughout.
    std::atomic<bool> streaming{true};
    std::atomic<bool> started{false};
    std::thread sender([&] {
        for (uint32_t seq = 0; streaming; ++seq) {
            if (started)
                Send(Numbered(seq));
            std::this_thread::sleep_for(200us);
        }
    });
    const int threads = Threads();

    CloseProbe probe;
    ASSERT_EQ(TavoSetDataCallback(conn, &probe, 1, 1, ProbeCallback), 0u);
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    started = true;
    ASSERT_TRUE(WaitUntil([&] { return probe.calls >= 5; }));

    // At each request of the close the receiver thread must be gone.
    std::mutex mutex;
    std::vector<int> threadsAtRequest;
    for (uint32_t code :
         {cmd::RequestMaster, cmd::EnDisableSoftRT, cmd::ReleaseMaster, cmd::CloseLink}) {
        std::vector<uint8_t> answer = code == cmd::EnDisableSoftRT ? std::vector<uint8_t>{0}
                                      : code == cmd::CloseLink     ? std::vector<uint8_t>{}
                                                                   : conntest::U32(0);
        device.onRequest(code, [&, answer](const tavosim::Frame &) {
            // The library waits for this answer: a receiver that still runs
            // now does not end while the wait lasts.
            ThreadsBackTo(threads, 1s);
            std::lock_guard<std::mutex> lock(mutex);
            threadsAtRequest.push_back(Threads());
            return Reply::WithPayload(answer);
        });
    }
    device.clearLog();
    EXPECT_EQ(TavoClose(conn), 0u);
    probe.closed = true;
    const int32_t closed = conn;
    conn = 0;

    EXPECT_EQ(Codes(device.requests()),
              (std::vector<uint32_t>{cmd::RequestMaster, cmd::EnDisableSoftRT, cmd::ReleaseMaster,
                                     cmd::CloseLink}));
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(threadsAtRequest.size(), 4u);
        for (int atRequest : threadsAtRequest)
            EXPECT_LE(atRequest, threads);
    }
    // The stream goes on arriving for a while; nobody receives it any more.
    std::this_thread::sleep_for(20ms);
    streaming = false;
    sender.join();
    EXPECT_EQ(probe.callsAfterClose.load(), 0);
    // Gone too: the command socket and the device's end of it.
    EXPECT_TRUE(device.waitForDisconnects(1, 5s));
    EXPECT_EQ(OpenDescriptors(), fds - 2);
    int32_t count = 0;
    EXPECT_EQ(TavoFIFOEntryCount(closed, &count), Tavo_InvalidHandle);
}

} // namespace
} // namespace streamtest
