// The platform services on Linux: host lookup, sockets, UDP, threads, time.
#include "platform.h"
#include "tavolink.h"

#include "tavosim/scripted_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

int OpenDescriptors()
{
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

TEST(HostLookup, DottedAddressNeedsNoNameServer)
{
    uint32_t address = 0;
    ASSERT_EQ(Tavo_GetHostIP("192.168.17.3", &address), 0u);
    EXPECT_EQ(address, (192u << 24) | (168u << 16) | (17u << 8) | 3u);
    ASSERT_EQ(Tavo_GetHostIP("localhost", &address), 0u);
    EXPECT_EQ(address >> 24, 127u);
}

TEST(HostLookup, UnknownNameIsHostNotFound)
{
    uint32_t address = 0;
    EXPECT_EQ(Tavo_GetHostIP("no-such-device.invalid", &address), Tavo_HostNotFound);
    EXPECT_EQ(Tavo_GetHostIP("", &address), Tavo_HostNotFound);
}

TEST(CommandSocket, NothingListeningIsCantConnectAndLeavesNoDescriptor)
{
    const uint32_t address = tavosim::ParseIPv4(tavosim::UniqueLoopbackAddress());
    const int before = OpenDescriptors();
    TavoSocket s = 5;
    EXPECT_EQ(Tavo_OpenSocket(address, &s, 500), Tavo_CantConnect);
    EXPECT_EQ(s, Tavo_NoSocket);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(CommandSocket, TimeoutCanBeChangedOnAnOpenSocketOnly)
{
    tavosim::ScriptedDevice device;
    TavoSocket s = Tavo_NoSocket;
    ASSERT_EQ(Tavo_OpenSocket(device.addressHostOrder(), &s, 1000), 0u);
    EXPECT_EQ(Tavo_SetSocketTimeout(s, 150), 0u);
    // A receive with nothing coming ends with the time-out.
    char byte;
    int32_t length = 1;
    EXPECT_EQ(Tavo_ReceiveSocket(s, &byte, &length), Tavo_ConnTimeout);
    EXPECT_EQ(length, 0);
    Tavo_CloseSocket(s);
    EXPECT_EQ(Tavo_SetSocketTimeout(s, 150), 1u);
}

TEST(CommandSocket, SendingToAClosedPeerRaisesNoSignal)
{
    tavosim::ScriptedDevice device;
    TavoSocket s = Tavo_NoSocket;
    ASSERT_EQ(Tavo_OpenSocket(device.addressHostOrder(), &s, 1000), 0u);
    ASSERT_TRUE(device.waitForClients(1, std::chrono::seconds(2)));
    ASSERT_TRUE(device.closeClient(0, true));
    ASSERT_TRUE(device.waitForDisconnect(std::chrono::seconds(2)));
    const char data[64] = {};
    uint32_t r = 0;
    for (int i = 0; i < 5 && r == 0; ++i)
        r = Tavo_SendSocket(s, data, sizeof data);
    EXPECT_TRUE(r == Tavo_ConnReset || r == Tavo_SendError) << std::hex << r;
    Tavo_CloseSocket(s);
}

TEST(UdpSocket, BindsTheNextFreePortOnTheCommandInterface)
{
    tavosim::ScriptedDevice device;
    TavoSocket tcp = Tavo_NoSocket;
    ASSERT_EQ(Tavo_OpenSocket(device.addressHostOrder(), &tcp, 1000), 0u);
    TavoSocket first = Tavo_NoSocket, second = Tavo_NoSocket;
    uint32_t address = 0, port1 = 0, port2 = 0;
    // Other tests open and close ports at the same time: when one of them
    // frees a lower port between the two calls, the second socket takes it;
    // and another test's device may still be streaming to a port it left.
    // Such a pair is kept open (its ports are then taken) and a new pair is
    // opened; the ports are checked on the last one, whose first port stayed
    // quiet for 300 ms.
    std::vector<TavoSocket> held;
    for (int attempt = 0; attempt < 20; ++attempt) {
        ASSERT_EQ(Tavo_OpenUDP(tcp, &first, &address, &port1), 0u);
        ASSERT_EQ(Tavo_OpenUDP(tcp, &second, &address, &port2), 0u);
        EXPECT_NE(port2, port1);
        if (port2 > port1 && Tavo_WaitForUDPData(first, 300000) == 0)
            break;
        held.insert(held.end(), {first, second});
    }
    for (TavoSocket s : held)
        Tavo_CloseSocket(s);
    EXPECT_GE(port1, 1024u);
    EXPECT_GT(port2, port1);
    EXPECT_LT(port2, 32768u);
    EXPECT_EQ(address >> 24, 127u);

    // A datagram arrives with its sender; an empty one is consumed too, so
    // that it cannot stall the queue.
    ASSERT_TRUE(device.sendDatagram(address, static_cast<uint16_t>(port1), {}));
    ASSERT_TRUE(device.sendDatagram(address, static_cast<uint16_t>(port1), {1, 2, 3}));
    ASSERT_EQ(Tavo_WaitForUDPData(first, 2000000), 1);
    uint8_t buffer[8];
    int32_t waiting = -1, received = -1;
    uint32_t sender = 0;
    EXPECT_EQ(Tavo_ReceiveUDP(first, buffer, sizeof buffer, &waiting, &received, &sender), 0);
    ASSERT_EQ(Tavo_WaitForUDPData(first, 2000000), 1);
    EXPECT_EQ(Tavo_ReceiveUDP(first, buffer, 2, &waiting, &received, &sender), 1);
    EXPECT_EQ(waiting, 3);
    EXPECT_EQ(received, 2);
    EXPECT_EQ(sender, device.addressHostOrder());
    EXPECT_EQ(Tavo_WaitForUDPData(first, 1000), 0);
    for (TavoSocket s : {first, second, tcp})
        Tavo_CloseSocket(s);
}

void Bump(void *argument)
{
    static_cast<std::atomic<int> *>(argument)->fetch_add(1);
}

TEST(Threads, StartedThreadRunsAndIsJoined)
{
    std::atomic<int> ran{0};
    TavoThread thread{};
    ASSERT_EQ(Tavo_StartThread(Bump, &ran, &thread), 0u);
    EXPECT_EQ(Tavo_WaitThread(thread), 0u);
    EXPECT_EQ(ran.load(), 1);
}

// What a started thread runs with, read on the thread itself once its
// starter has returned (the priority is asked for after the thread exists).
struct SchedulingProbe {
    std::mutex mutex;
    std::condition_variable started;
    bool go = false;
    int policy = -1;
    int priority = -1;
};

void ReadScheduling(void *argument)
{
    auto *probe = static_cast<SchedulingProbe *>(argument);
    std::unique_lock<std::mutex> lock(probe->mutex);
    probe->started.wait(lock, [&] { return probe->go; });
    sched_param param{};
    pthread_getschedparam(pthread_self(), &probe->policy, &param);
    probe->priority = param.sched_priority;
}

// Whether this process may run a thread round-robin at the highest priority.
bool RealTimeAllowed()
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread t([&] {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return finished; });
    });
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_RR);
    const bool allowed = pthread_setschedparam(t.native_handle(), SCHED_RR, &param) == 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_one();
    t.join();
    return allowed;
}

TEST(Threads, RunAtTheHighestRealTimePriorityWhereAllowedAndStartAnyway)
{
    SchedulingProbe probe;
    TavoThread thread{};
    ASSERT_EQ(Tavo_StartThread(ReadScheduling, &probe, &thread), 0u);
    {
        std::lock_guard<std::mutex> lock(probe.mutex);
        probe.go = true;
    }
    probe.started.notify_one();
    EXPECT_EQ(Tavo_WaitThread(thread), 0u);
    if (RealTimeAllowed()) {
        EXPECT_EQ(probe.policy, SCHED_RR);
        EXPECT_EQ(probe.priority, sched_get_priority_max(SCHED_RR));
    } else {
        // Without the right the thread runs, at the policy it inherited.
        int policy = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        EXPECT_EQ(probe.policy, policy);
    }
}

// A thread that takes a held lock by Tavo_AcquireThreadLockSpinning gets it
// only once the holder lets go, whether it is still trying then (a long
// spin) or has gone to sleep (no spin, a short one), for both kinds of lock.
TEST(Threads, SpinningAcquireWaitsForTheHolderThenTakesTheLock)
{
    struct Case {
        bool inheriting;
        int32_t spinUs;
    };
    for (const Case c : {Case{false, 0}, Case{false, 2000}, Case{false, 10000000}, Case{true, 0},
                         Case{true, 2000}, Case{true, 10000000}}) {
        SCOPED_TRACE("inheriting " + std::to_string(c.inheriting) + ", spin " +
                     std::to_string(c.spinUs) + " us");
        TavoLock lock{};
        ASSERT_EQ(c.inheriting ? Tavo_InitInheritingLock(&lock) : Tavo_InitThreadLock(&lock), 0u);
        Tavo_AcquireThreadLock(&lock);
        std::mutex mutex;
        std::condition_variable changed;
        bool taken = false;
        std::thread taker([&] {
            Tavo_AcquireThreadLockSpinning(&lock, c.spinUs);
            {
                std::lock_guard<std::mutex> g(mutex);
                taken = true;
            }
            changed.notify_one();
            Tavo_ReleaseThreadLock(&lock);
        });
        std::unique_lock<std::mutex> g(mutex);
        // Held for 30 ms, past the short spin: the taker must not have it.
        EXPECT_FALSE(changed.wait_for(g, std::chrono::milliseconds(30), [&] { return taken; }));
        Tavo_ReleaseThreadLock(&lock);
        EXPECT_TRUE(changed.wait_for(g, std::chrono::seconds(5), [&] { return taken; }));
        g.unlock();
        taker.join();
        // Free, it is taken at once, and the holder can take it again after.
        Tavo_AcquireThreadLockSpinning(&lock, c.spinUs);
        Tavo_ReleaseThreadLock(&lock);
        Tavo_AcquireThreadLock(&lock);
        Tavo_ReleaseThreadLock(&lock);
        Tavo_FreeThreadLock(&lock);
    }
}

TEST(Time, ElapsedRightAfterStartIsSmall)
{
    TavoTimeStamp start;
    Tavo_GetStartTime(&start);
    const int32_t elapsed = Tavo_TimeElapsed(&start);
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, 1000);
    Tavo_Sleep(20);
    EXPECT_GE(Tavo_TimeElapsed(&start), 20);
}

} // namespace
