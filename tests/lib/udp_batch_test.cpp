// The batch receive of the platform services on Linux: each datagram in its
// own slot with its length, its size as the bytes waiting and its sender;
// empty datagrams taken in place, longer ones cut, and a queue longer than
// one batch left for the next call.
#include "platform.h"
#include "tavolink.h"

#include "tavosim/net.h"
#include "tavosim/scripted_device.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint8_t kUntouched = 0xEE;

struct Outgoing {
    size_t Length;
    bool FromStranger;
};

struct BatchCase {
    const char *Name;
    std::vector<Outgoing> Datagrams;
    int32_t Count;         // datagrams asked for per call
    uint32_t BufferLength; // bytes per slot
};

void PrintTo(const BatchCase &c, std::ostream *os)
{
    *os << c.Name;
}

std::vector<Outgoing> Many(int n, size_t length)
{
    return std::vector<Outgoing>(static_cast<size_t>(n), Outgoing{length, false});
}

// Datagram i carries its number in the first byte and a pattern of its own
// after it, so that a slot shows which datagram landed in it.
std::vector<uint8_t> Payload(size_t index, size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (size_t k = 0; k < length; ++k)
        bytes[k] = static_cast<uint8_t>(k == 0 ? index : (index * 31 + k) % 251);
    return bytes;
}

// A device on its own loopback address, a command connection to it and a
// UDP socket opened as the stream's is; whatever is open at the end is
// closed, also after a failed assertion.
class UdpSockets : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Tavo_OpenSocket(device.addressHostOrder(), &tcp, 1000), 0u);
        ASSERT_EQ(Tavo_OpenUDP(tcp, &udp, &address, &port), 0u);
    }
    void TearDown() override
    {
        for (TavoSocket s : {udp, tcp})
            if (s != Tavo_NoSocket)
                Tavo_CloseSocket(s);
    }
    // A fresh UDP socket in place of the one open.
    void ReopenUdp()
    {
        Tavo_CloseSocket(udp);
        udp = Tavo_NoSocket;
        ASSERT_EQ(Tavo_OpenUDP(tcp, &udp, &address, &port), 0u);
    }

    tavosim::ScriptedDevice device;
    TavoSocket tcp = Tavo_NoSocket;
    TavoSocket udp = Tavo_NoSocket;
    uint32_t address = 0;
    uint32_t port = 0;
};

class UdpBatch : public UdpSockets, public testing::WithParamInterface<BatchCase> {};

TEST_P(UdpBatch, EveryDatagramInOrderInItsOwnSlot)
{
    const BatchCase &c = GetParam();
    const size_t slot = c.BufferLength;
    const size_t count = static_cast<size_t>(c.Count);

    // Nothing of this device waiting: nothing of it taken, at once. (The
    // port may still get a late datagram of another test's stream.)
    std::vector<uint8_t> buffers(count * slot, kUntouched);
    std::vector<TavoDatagramInfo> info(count);
    const int32_t early =
        Tavo_ReceiveUDPBatch(udp, buffers.data(), c.BufferLength, c.Count, info.data());
    for (int32_t k = 0; k < early; ++k)
        EXPECT_NE(info[static_cast<size_t>(k)].Sender, device.addressHostOrder());
    std::fill(buffers.begin(), buffers.end(), kUntouched);

    const std::string stranger = tavosim::UniqueLoopbackAddress();
    for (size_t i = 0; i < c.Datagrams.size(); ++i) {
        const Outgoing &d = c.Datagrams[i];
        const std::vector<uint8_t> bytes = Payload(i, d.Length);
        ASSERT_TRUE(
            d.FromStranger
                ? device.sendDatagramFrom(stranger, address, static_cast<uint16_t>(port), bytes)
                : device.sendDatagram(address, static_cast<uint16_t>(port), bytes));
    }

    // Calls until every datagram is in (they may trickle in on a busy
    // machine); each one is checked against what was sent. The port may
    // have served another test's stream before: datagrams from other
    // senders are passed over.
    const uint32_t ours[] = {device.addressHostOrder(), tavosim::ParseIPv4(stranger)};
    const auto isOurs = [&](uint32_t sender) { return sender == ours[0] || sender == ours[1]; };
    size_t taken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (taken < c.Datagrams.size() && std::chrono::steady_clock::now() < deadline) {
        if (Tavo_WaitForUDPData(udp, 100000) != 1)
            continue;
        std::fill(buffers.begin(), buffers.end(), kUntouched);
        const int32_t n =
            Tavo_ReceiveUDPBatch(udp, buffers.data(), c.BufferLength, c.Count, info.data());
        ASSERT_GE(n, 1) << "the socket was readable";
        ASSERT_LE(n, c.Count);
        for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
            if (!isOurs(info[k].Sender))
                continue;
            ASSERT_LT(taken, c.Datagrams.size()) << "more datagrams than were sent";
            SCOPED_TRACE("datagram " + std::to_string(taken) + ", slot " + std::to_string(k));
            const Outgoing &d = c.Datagrams[taken];
            const size_t kept = std::min(d.Length, slot);
            EXPECT_EQ(info[k].Waiting, static_cast<int32_t>(d.Length));
            EXPECT_EQ(info[k].Received, static_cast<int32_t>(kept));
            EXPECT_EQ(info[k].Sender, ours[d.FromStranger ? 1 : 0]);
            const uint8_t *p = buffers.data() + k * slot;
            const std::vector<uint8_t> want = Payload(taken, d.Length);
            EXPECT_EQ(std::vector<uint8_t>(p, p + kept),
                      std::vector<uint8_t>(want.begin(), want.begin() + static_cast<long>(kept)));
            EXPECT_EQ(std::vector<uint8_t>(p + kept, p + slot),
                      std::vector<uint8_t>(slot - kept, kUntouched))
                << "bytes written behind the datagram";
            ++taken;
        }
        // Slots behind the last datagram taken stay as they were.
        EXPECT_EQ(
            std::vector<uint8_t>(buffers.begin() + static_cast<long>(n * slot), buffers.end()),
            std::vector<uint8_t>((count - static_cast<size_t>(n)) * slot, kUntouched));
    }
    EXPECT_EQ(taken, c.Datagrams.size());
    // Nothing of ours is left behind.
    const int32_t rest =
        Tavo_ReceiveUDPBatch(udp, buffers.data(), c.BufferLength, c.Count, info.data());
    for (int32_t k = 0; k < rest; ++k)
        EXPECT_FALSE(isOurs(info[k].Sender)) << "slot " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UdpBatch,
    testing::Values(
        BatchCase{"EmptyDatagramInTheMiddle", {{3, false}, {0, false}, {5, false}}, 8, 16},
        BatchCase{"EmptyDatagramsFirstAndLast", {{0, false}, {7, false}, {0, false}}, 4, 16},
        BatchCase{
            "LongerDatagramIsCutToItsSlot", {{300, false}, {50, false}, {256, false}}, 4, 256},
        BatchCase{
            "StrangerIsReportedWithItsAddress", {{50, false}, {50, true}, {50, false}}, 4, 64},
        BatchCase{"MoreWaitingThanOneBatch", Many(100, 50), 40, 64},
        BatchCase{"BatchLargerThanOneSystemCallTakes", Many(100, 20), 80, 32},
        BatchCase{"OneAtATime", Many(5, 50), 1, 64}),
    [](const testing::TestParamInfo<BatchCase> &info) { return std::string(info.param.Name); });

} // namespace

namespace {

// The receiver's wait: a datagram ends it, and so do its time-out and a
// signal from another thread while it waits. After the signal the
// datagrams that came before it are still taken, and every wait returns at
// once. A freed event is signalled in vain.
class UdpWaitOrWake : public UdpSockets {};

TEST_F(UdpWaitOrWake, DatagramTimeOutAndSignal)
{
    // Datagrams of other tests' streams that the port may still get stay out.
    ASSERT_EQ(Tavo_FilterUDPSender(udp, device.addressHostOrder()), 1);
    uint8_t buffers[4][64];
    TavoDatagramInfo info[4];
    TavoWakeEvent event{};
    ASSERT_EQ(Tavo_CreateWakeEvent(&event, udp, 20), 0u);
    EXPECT_EQ(Tavo_WaitReceiveUDPBatch(udp, &event, &buffers[0][0], 64, 4, info, false), 0)
        << "nothing there: time-out";
    Tavo_FreeWakeEvent(&event);
    // From here on the waits may last a minute: the datagram or the signal
    // ends each.
    ASSERT_EQ(Tavo_CreateWakeEvent(&event, udp, 60000), 0u);
    const auto send = [&](uint8_t mark) {
        return device.sendDatagram(address, static_cast<uint16_t>(port),
                                   std::vector<uint8_t>(50, mark));
    };
    // A wait that does not end would hold the test: after 10 s the socket
    // is shut down from here, and the test fails.
    std::atomic<bool> rescued{false};
    const auto wait = [&] {
        std::atomic<bool> done{false};
        std::thread rescue([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!done) {
                rescued = true;
                ::shutdown(udp, SHUT_RD);
            }
        });
        const int32_t n = Tavo_WaitReceiveUDPBatch(udp, &event, &buffers[0][0], 64, 4, info, false);
        done = true;
        rescue.join();
        return n;
    };

    // Looked for first: a wait that sleeps as the datagram comes can miss
    // its wake-up on some kernels, and would then end by its time-out only.
    ASSERT_TRUE(send(7));
    ASSERT_EQ(Tavo_WaitForUDPData(udp, 5000000), 1);
    ASSERT_EQ(wait(), 1) << "the datagram ends the wait";
    EXPECT_EQ(info[0].Received, 50);
    EXPECT_EQ(buffers[0][49], 7);

    // A wait under way ends at the signal.
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Tavo_SignalWakeEvent(&event);
    });
    const int32_t woken = wait();
    waker.join();
    ASSERT_FALSE(rescued) << "the signal did not end the wait";
    ASSERT_GE(woken, 1);
    for (int32_t k = 0; k < woken; ++k)
        EXPECT_EQ(info[k].Received, 0) << "slot " << k;

    // Every later wait returns at once, with empty datagrams only.
    for (int round = 0; round < 3; ++round) {
        const int32_t n = wait();
        ASSERT_FALSE(rescued);
        ASSERT_GE(n, 1);
        for (int32_t k = 0; k < n; ++k)
            EXPECT_EQ(info[k].Received, 0) << "round " << round << ", slot " << k;
    }
    Tavo_FreeWakeEvent(&event);
    EXPECT_EQ(event.Open, 0);

    // Datagrams that came before the signal are taken first; a freed event
    // leaves its socket as it is.
    ReopenUdp();
    ASSERT_EQ(Tavo_FilterUDPSender(udp, device.addressHostOrder()), 1);
    ASSERT_EQ(Tavo_CreateWakeEvent(&event, udp, 20), 0u);
    ASSERT_TRUE(send(9));
    ASSERT_EQ(Tavo_WaitForUDPData(udp, 5000000), 1);
    Tavo_SignalWakeEvent(&event);
    ASSERT_GE(wait(), 1);
    EXPECT_EQ(info[0].Received, 50);
    EXPECT_EQ(buffers[0][0], 9);
    Tavo_FreeWakeEvent(&event);

    ReopenUdp();
    ASSERT_EQ(Tavo_CreateWakeEvent(&event, udp, 20), 0u);
    Tavo_FreeWakeEvent(&event);
    Tavo_SignalWakeEvent(&event);
    EXPECT_EQ(Tavo_ReceiveUDPBatch(udp, &buffers[0][0], 64, 4, info), 0)
        << "a freed event shuts nothing down";
}

} // namespace

namespace {

// A datagram taken: its length and the mark its bytes carry.
struct Got {
    int32_t Received;
    uint8_t Mark;
    bool operator==(const Got &) const = default;
};

void PrintTo(const Got &g, std::ostream *os)
{
    *os << g.Received << " bytes marked " << int{g.Mark};
}

// The sender filter: once it is set, only the device's datagrams reach the
// socket (an empty one included), in the order sent; what a stranger had
// queued before is thrown away. Taken without asking for senders, as the
// receiver then does.
class UdpSenderFilter : public UdpSockets {};

TEST_F(UdpSenderFilter, OnlyTheDevicesDatagramsReachTheSocket)
{
    const std::string stranger = tavosim::UniqueLoopbackAddress();
    const auto send = [&](bool fromStranger, size_t length, uint8_t mark) {
        const std::vector<uint8_t> bytes(length, mark);
        return fromStranger
                   ? device.sendDatagramFrom(stranger, address, static_cast<uint16_t>(port), bytes)
                   : device.sendDatagram(address, static_cast<uint16_t>(port), bytes);
    };
    ASSERT_TRUE(send(true, 50, 1));
    ASSERT_EQ(Tavo_WaitForUDPData(udp, 5000000), 1) << "the stranger's early datagram is queued";

    ASSERT_EQ(Tavo_FilterUDPSender(udp, device.addressHostOrder()), 1);
    ASSERT_TRUE(send(true, 50, 2));
    ASSERT_TRUE(send(false, 50, 3));
    ASSERT_TRUE(send(true, 0, 0));
    ASSERT_TRUE(send(false, 0, 0));
    ASSERT_TRUE(send(true, 1, 4));
    ASSERT_TRUE(send(false, 20, 5));

    // The last one sent is the device's: once it is in, everything sent
    // before it has been queued or dropped.
    std::vector<Got> got;
    uint8_t buffers[8][64];
    TavoDatagramInfo info[8];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((got.empty() || got.back().Mark != 5) && std::chrono::steady_clock::now() < deadline) {
        if (Tavo_WaitForUDPData(udp, 100000) != 1)
            continue;
        const int32_t n = Tavo_ReceiveUDPBatch(udp, &buffers[0][0], 64, 8, info, false);
        for (int32_t k = 0; k < n; ++k)
            got.push_back({info[k].Received, info[k].Received > 0 ? buffers[k][0] : uint8_t{0}});
    }
    EXPECT_EQ(got, (std::vector<Got>{{50, 3}, {0, 0}, {20, 5}}));
    EXPECT_EQ(Tavo_ReceiveUDPBatch(udp, &buffers[0][0], 64, 8, info, false), 0);
}

} // namespace
