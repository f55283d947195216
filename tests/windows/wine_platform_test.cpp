// tavolink_wine_platform_test <device address>: the Windows platform
// services of the library (win32_*), called directly, under wine. The device
// only serves as the peer of a command socket.
#include "checks.h"
#include "platform.h"
#include "tavolink.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Sockets {
    TavoSocket Tcp = Tavo_NoSocket;
    TavoSocket Udp = Tavo_NoSocket;
    uint32_t LocalAddress = 0;
    uint32_t LocalPort = 0;

    explicit Sockets(const char *device)
    {
        uint32_t address = 0;
        REQUIRE_CODE(Tavo_GetHostIP(device, &address), 0u);
        REQUIRE_CODE(Tavo_OpenSocket(address, &Tcp, 1000), 0u);
        REQUIRE_CODE(Tavo_OpenUDP(Tcp, &Udp, &LocalAddress, &LocalPort), 0u);
    }
    ~Sockets()
    {
        if (Udp != Tavo_NoSocket)
            Tavo_CloseSocket(Udp);
        if (Tcp != Tavo_NoSocket)
            Tavo_CloseSocket(Tcp);
    }
};

// Sends datagrams to the library's UDP socket from a socket of the test's own.
class Sender {
public:
    explicit Sender(const Sockets &to) : socket_(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))
    {
        target_.sin_family = AF_INET;
        target_.sin_port = htons(static_cast<u_short>(to.LocalPort));
        target_.sin_addr.s_addr = htonl(to.LocalAddress);
    }
    ~Sender() { closesocket(socket_); }
    void Send(size_t length)
    {
        std::vector<char> bytes(length, 'd');
        const int sent = sendto(socket_, bytes.data(), static_cast<int>(length), 0,
                                reinterpret_cast<const sockaddr *>(&target_), sizeof target_);
        REQUIRE_EQ(sent, static_cast<int>(length));
    }

private:
    SOCKET socket_;
    sockaddr_in target_{};
};

struct Datagram {
    int Got = -1;
    int32_t Waiting = -1;
    int32_t Received = -1;
    uint32_t Sender = 0;
};

Datagram Receive(const Sockets &s, uint32_t bufferLength)
{
    uint8_t buffer[512];
    Datagram d;
    d.Got = Tavo_ReceiveUDP(s.Udp, buffer, bufferLength, &d.Waiting, &d.Received, &d.Sender);
    return d;
}

void UdpSocketOnTheCommandInterface(const char *device)
{
    Sockets a(device);
    CHECK_CODE(a.LocalAddress >> 24, 127u);
    CHECK_TRUE(a.LocalPort >= 1024 && a.LocalPort < 32768);
    // A port in use is passed over.
    Sockets b(device);
    CHECK_TRUE(b.LocalPort != a.LocalPort);
}

void DatagramsAreReadWithTheirSender(const char *device)
{
    Sockets s(device);
    CHECK_EQ(Tavo_WaitForUDPData(s.Udp, 20000), 0);
    // Nothing waiting: no datagram, and the call does not block.
    CHECK_EQ(Receive(s, 256).Got, 0);

    Sender sender(s);
    sender.Send(50);
    CHECK_EQ(Tavo_WaitForUDPData(s.Udp, 2000000), 1);
    const Datagram d = Receive(s, 256);
    CHECK_EQ(d.Got, 1);
    CHECK_EQ(d.Received, 50);
    CHECK_EQ(d.Waiting, 50);
    CHECK_CODE(d.Sender >> 24, 127u);

    // A longer datagram is cut to the buffer.
    sender.Send(300);
    CHECK_EQ(Tavo_WaitForUDPData(s.Udp, 2000000), 1);
    const Datagram cut = Receive(s, 256);
    CHECK_EQ(cut.Got, 1);
    CHECK_EQ(cut.Received, 256);

    // An empty datagram does not hold up the one behind it.
    sender.Send(0);
    sender.Send(10);
    CHECK_EQ(Tavo_WaitForUDPData(s.Udp, 2000000), 1);
    CHECK_EQ(Receive(s, 256).Got, 0);
    CHECK_EQ(Tavo_WaitForUDPData(s.Udp, 2000000), 1);
    const Datagram behind = Receive(s, 256);
    CHECK_EQ(behind.Got, 1);
    CHECK_EQ(behind.Received, 10);
}

// The batch receive is the single receive in a loop: an empty datagram is
// taken in its place, a longer one cut to its slot, and a queue longer than
// the batch is left for the next call. Winsock has no socket filter: asking
// for one for another sender says so and keeps nothing off the socket, and
// every datagram still comes with its sender for the receiver to check.
void DatagramsAreTakenInBatches(const char *device)
{
    Sockets s(device);
    constexpr uint32_t kSlot = 64;
    constexpr int32_t kCount = 4;
    uint8_t buffers[kCount * kSlot];
    TavoDatagramInfo info[kCount];
    CHECK_EQ(Tavo_ReceiveUDPBatch(s.Udp, buffers, kSlot, kCount, info), 0);
    CHECK_EQ(Tavo_FilterUDPSender(s.Udp, 0x0A000001u), 0);

    Sender sender(s);
    const size_t lengths[] = {50, 0, 100, 7, 50, 3};
    for (size_t length : lengths)
        sender.Send(length);
    size_t taken = 0;
    for (int attempt = 0; attempt < 50 && taken < 6; ++attempt) {
        if (Tavo_WaitForUDPData(s.Udp, 100000) != 1)
            continue;
        const int32_t n = Tavo_ReceiveUDPBatch(s.Udp, buffers, kSlot, kCount, info);
        REQUIRE_EQ(n >= 1 && n <= kCount && taken + static_cast<size_t>(n) <= 6, true);
        for (int32_t k = 0; k < n; ++k, ++taken) {
            const size_t want = std::min<size_t>(lengths[taken], kSlot);
            CHECK_EQ(info[k].Received, static_cast<int32_t>(want));
            CHECK_TRUE(info[k].Waiting >= static_cast<int32_t>(want));
            CHECK_CODE(info[k].Sender >> 24, 127u);
            if (want > 0)
                CHECK_EQ(buffers[k * kSlot + want - 1], 'd');
        }
    }
    CHECK_EQ(static_cast<int64_t>(taken), 6);
    CHECK_EQ(Tavo_ReceiveUDPBatch(s.Udp, buffers, kSlot, kCount, info), 0);
}

void WakeEventEndsTheWait(const char *device)
{
    Sockets s(device);
    constexpr uint32_t kSlot = 64;
    uint8_t buffers[4 * kSlot];
    TavoDatagramInfo info[4];
    TavoWakeEvent event{};
    const auto wait = [&] {
        return Tavo_WaitReceiveUDPBatch(s.Udp, &event, buffers, kSlot, 4, info);
    };
    REQUIRE_CODE(Tavo_CreateWakeEvent(&event, s.Udp, 20), 0u);
    CHECK_EQ(wait(), 0);
    Tavo_FreeWakeEvent(&event);
    // From here on a wait lasts up to 10 s, so a 0 is a signal.
    REQUIRE_CODE(Tavo_CreateWakeEvent(&event, s.Udp, 10000), 0u);
    Tavo_SignalWakeEvent(&event);
    Tavo_SignalWakeEvent(&event);
    CHECK_EQ(wait(), 0);
    // Both signals went with that wake-up: the datagram is taken next.
    Sender sender(s);
    sender.Send(50);
    CHECK_EQ(wait(), 1);
    CHECK_EQ(info[0].Received, 50);
    // A signal from another thread ends a wait that is under way.
    std::thread waker([&] { Tavo_SignalWakeEvent(&event); });
    CHECK_EQ(wait(), 0);
    waker.join();
    // A signal beats a waiting datagram, which stays for the next wait.
    sender.Send(50);
    Tavo_SignalWakeEvent(&event);
    CHECK_EQ(wait(), 0);
    CHECK_EQ(wait(), 1);
    Tavo_FreeWakeEvent(&event);
    CHECK_EQ(event.Open, 0);
    Tavo_SignalWakeEvent(&event); // a closed event is left alone
}

void CommandSocketTimeouts(const char *device)
{
    uint32_t address = 0;
    TavoSocket tcp = Tavo_NoSocket;
    REQUIRE_CODE(Tavo_GetHostIP(device, &address), 0u);
    REQUIRE_CODE(Tavo_OpenSocket(address, &tcp, 100), 0u);
    CHECK_EQ(Tavo_SetSocketTimeout(tcp, 200), 0);
    uint8_t buffer[12];
    int32_t length = sizeof buffer;
    CHECK_CODE(Tavo_ReceiveSocket(tcp, buffer, &length), Tavo_ConnTimeout);
    CHECK_EQ(length, 0);
    CHECK_EQ(Tavo_SetSocketTimeout(tcp, -1), 1);
    Tavo_CloseSocket(tcp);
    CHECK_EQ(Tavo_SetSocketTimeout(tcp, 200), 1);
}

struct ThreadProbe {
    TavoLock Lock;
    int64_t Counter = 0;
    std::atomic<int> Priority{-1};
};

void CountUnderLock(void *raw)
{
    auto *probe = static_cast<ThreadProbe *>(raw);
    probe->Priority = GetThreadPriority(GetCurrentThread());
    for (int i = 0; i < 20000; ++i) {
        TavoLockGuard guard(probe->Lock);
        ++probe->Counter;
    }
}

void ThreadsRunAtTimeCriticalPriorityUnderOneLock()
{
    ThreadProbe probe;
    CHECK_CODE(Tavo_InitThreadLock(&probe.Lock), 0u);
    TavoThread threads[4] = {};
    for (TavoThread &t : threads)
        REQUIRE_CODE(Tavo_StartThread(CountUnderLock, &probe, &t), 0u);
    for (TavoThread t : threads)
        CHECK_CODE(Tavo_WaitThread(t), 0u);
    CHECK_EQ(probe.Counter, 4 * 20000);
    CHECK_EQ(probe.Priority.load(), THREAD_PRIORITY_TIME_CRITICAL);
    CHECK_CODE(Tavo_FreeThreadLock(&probe.Lock), 0u);
}

// A held lock is taken by Tavo_AcquireThreadLockSpinning only once its
// holder lets go, by a thread still trying then or one that went to sleep.
void SpinningAcquireWaitsForTheHolder()
{
    for (const int32_t spinUs : {0, 2000, 10000000}) {
        TavoLock lock{};
        REQUIRE_CODE(Tavo_InitInheritingLock(&lock), 0u);
        Tavo_AcquireThreadLock(&lock);
        std::atomic<bool> taken{false};
        std::thread taker([&] {
            Tavo_AcquireThreadLockSpinning(&lock, spinUs);
            taken = true;
            Tavo_ReleaseThreadLock(&lock);
        });
        // Held for 30 ms, past the short spin.
        Tavo_Sleep(30);
        CHECK_TRUE(!taken.load());
        Tavo_ReleaseThreadLock(&lock);
        TavoTimeStamp start;
        Tavo_GetStartTime(&start);
        while (!taken.load() && Tavo_TimeElapsed(&start) < 5000)
            Tavo_Sleep(1);
        CHECK_TRUE(taken.load());
        taker.join();
        Tavo_AcquireThreadLockSpinning(&lock, spinUs);
        Tavo_ReleaseThreadLock(&lock);
        Tavo_FreeThreadLock(&lock);
    }
}

void ElapsedTimeFollowsSleep()
{
    TavoTimeStamp start;
    Tavo_GetStartTime(&start);
    CHECK_TRUE(Tavo_TimeElapsed(&start) >= 0);
    CHECK_TRUE(start.Milliseconds >= 0 && start.Milliseconds < 1000);
    Tavo_Sleep(50);
    CHECK_TRUE(Tavo_TimeElapsed(&start) >= 50);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <device address>\n", argv[0]);
        return 2;
    }
    const char *device = argv[1];
    // The library starts the socket library itself; the test's own sockets
    // are made after its first call.
    return wintest::RunCases({
        {"CommandSocketTimeouts", [&] { CommandSocketTimeouts(device); }},
        {"UdpSocketOnTheCommandInterface", [&] { UdpSocketOnTheCommandInterface(device); }},
        {"DatagramsAreReadWithTheirSender", [&] { DatagramsAreReadWithTheirSender(device); }},
        {"DatagramsAreTakenInBatches", [&] { DatagramsAreTakenInBatches(device); }},
        {"WakeEventEndsTheWait", [&] { WakeEventEndsTheWait(device); }},
        {"ThreadsRunAtTimeCriticalPriorityUnderOneLock",
         [] { ThreadsRunAtTimeCriticalPriorityUnderOneLock(); }},
        {"SpinningAcquireWaitsForTheHolder", [] { SpinningAcquireWaitsForTheHolder(); }},
        {"ElapsedTimeFollowsSleep", [] { ElapsedTimeFollowsSleep(); }},
    });
}
