// A connection to a scripted device that accepts the soft-realtime switch
// and streams datagrams to the port the library announces, for the tests of
// the receiver, the FIFO reads and the mode switch.
#pragma once

#include "connection_test_support.h"
#include "datafields.h"
#include "exported.h"
#include "fifo.h"
#include "tavolink.h"

#include "tavosim/net.h"
#include "tavosim/scripted_device.h"
#include "tavosim/commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace cmd = tavosim::cmd;

namespace streamtest {

using namespace std::chrono_literals;
using conntest::Codes;
using conntest::OpenDescriptors;
using conntest::Record;
using tavosim::Reply;

inline constexpr int kRawSize = 50;
inline constexpr int kConvertedSize = 56;

// Threads of the process now.
inline int Threads()
{
    int n = 0;
    for ([[maybe_unused]] const auto &entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Polls `done` until it holds or the deadline passes.
inline bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Waits until the process has no more than `n` threads again: a thread that
// has been joined can still be listed for a moment while the system takes it
// down (so can one of an earlier test when `n` was counted).
inline bool ThreadsBackTo(int n, std::chrono::milliseconds timeout = 5s)
{
    return WaitUntil([&] { return Threads() <= n; }, timeout);
}

// The values of one sample as the device sends them.
struct Sample {
    uint16_t Global = 0;
    struct Axis {
        uint16_t Status = 0;
        int64_t Position = 0; // 48 bits on the wire
        uint32_t Word2 = 0;
        uint32_t Word3 = 0;
    } Axes[3];
};

inline void Put(std::vector<uint8_t> &out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline std::vector<uint8_t> Encode(const Sample &s)
{
    std::vector<uint8_t> d;
    Put(d, s.Global, 2);
    for (const auto &a : s.Axes) {
        Put(d, a.Status, 2);
        Put(d, static_cast<uint64_t>(a.Position), 6);
        Put(d, a.Word2, 4);
        Put(d, a.Word3, 4);
    }
    return d;
}

// A sample that carries a sequence number in its 32-bit words, so that a
// test can tell which datagram an entry came from.
inline Sample Numbered(uint32_t seq)
{
    Sample s;
    s.Global = static_cast<uint16_t>(seq);
    for (int i = 0; i < 3; ++i)
        s.Axes[i] = {static_cast<uint16_t>(i), -static_cast<int64_t>(seq) * 4096 - i, seq, ~seq};
    return s;
}

// The sequence number of a raw entry (the first axis's third field).
inline uint32_t RawSequence(const uint8_t *raw)
{
    return static_cast<uint32_t>(raw[10]) | static_cast<uint32_t>(raw[11]) << 8 |
           static_cast<uint32_t>(raw[12]) << 16 | static_cast<uint32_t>(raw[13]) << 24;
}

// The same of a converted entry.
inline uint32_t ConvertedSequence(const uint8_t *entry)
{
    uint32_t v = 0;
    std::memcpy(&v, entry + 12, sizeof v);
    return v;
}

// A device that grants the master role, takes the destination (and
// remembers it) and switches streaming on and off.
class StreamTest : public ::testing::Test {
protected:
    StreamTest()
    {
        device.reply(cmd::GetInterfaceVersion, conntest::InterfaceVersion(1, 4));
        device.reply(cmd::CloseLink, {});
        device.reply(cmd::RequestMaster, conntest::U32(0));
        device.reply(cmd::ReleaseMaster, conntest::U32(0));
        device.reply(cmd::EnDisableSoftRT, {0});
        device.onRequest(cmd::SetDestIPforSoftRT, [this](const tavosim::Frame &f) {
            destIp = tavosim::GetU32(f.payload, 0);
            destPort = static_cast<uint16_t>(tavosim::GetU16(f.payload, 4));
            return Reply::WithPayload({destStatus.load()});
        });
    }

    void SetUp() override
    {
        ASSERT_EQ(TavoOpen(device.addressHostOrder(), &conn, 1000, nullptr, 0), 0u);
        device.clearLog();
        // The device opens its UDP socket at its first datagram and keeps it;
        // open it now so that descriptor counts compare like with like.
        device.sendDatagram(tavosim::ParseIPv4("127.0.0.1"), 9, {0});
    }

    void TearDown() override
    {
        if (conn != 0) {
            EXPECT_EQ(TavoClose(conn), 0u);
        }
    }

    bool Send(const std::vector<uint8_t> &bytes)
    {
        return device.sendDatagram(destIp, destPort, bytes);
    }
    bool Send(const Sample &s) { return Send(Encode(s)); }

    int32_t EntryCount()
    {
        int32_t n = -1;
        EXPECT_EQ(TavoFIFOEntryCount(conn, &n), 0u);
        return n;
    }

    bool WaitForEntries(int32_t n)
    {
        return WaitUntil([&] { return EntryCount() >= n; });
    }

    // The sequence number of the newest entry in the FIFO, -1 if it is empty.
    int64_t NewestSequence()
    {
        Connection *c = Record(conn);
        TavoLockGuard guard(c->FifoLock);
        const ElementFifo &f = c->Fifo;
        if (f.Buffer == nullptr || f.ReadIndex == f.WriteIndex)
            return -1;
        const int32_t slots = f.Capacity / f.ElementSize;
        const int32_t newest = (f.WriteIndex + slots - 1) % slots;
        return RawSequence(f.Buffer + static_cast<size_t>(newest) * f.ElementSize);
    }

    tavosim::ScriptedDevice device;
    int32_t conn = 0;
    std::atomic<uint32_t> destIp{0};
    std::atomic<uint16_t> destPort{0};
    std::atomic<uint8_t> destStatus{0};
};

} // namespace streamtest
