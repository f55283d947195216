// The soft-realtime stream: datagram layout, rate, triggers and faults.
#include <map>

#include "emu_fixture.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;

class StreamTest : public EmulatorTest {
protected:
    void start(uint32_t periodUs)
    {
        ASSERT_EQ(status8(cmd::SetTriggerPeriod, U32(periodUs)), 0);
        ASSERT_EQ(status32(cmd::RequestMaster), 0u);
        Bytes dest = U32(0x7F000001u);
        tavosim::PutU16(dest, rx.port());
        ASSERT_EQ(status8(cmd::SetDestIPforSoftRT, dest), 0);
        ASSERT_EQ(status8(cmd::EnDisableSoftRT, {1}), 0);
    }
    // Receives n datagrams of this device and expects each counter to be the
    // one before plus one (mod 2^16), starting after `last`; returns the last
    // counter. (The receiver's port may have been another test's before: what
    // comes from other senders is passed over.)
    std::optional<UdpReceiver::Datagram> receiveOwn()
    {
        for (;;) {
            auto d = rx.receive();
            if (!d || d->fromIp == emu->addressHostOrder())
                return d;
        }
    }
    uint32_t expectCountingOn(uint32_t last, int n, const char *when)
    {
        Bytes previous;
        for (int i = 0; i < n; ++i) {
            auto d = receiveOwn();
            if (!d) {
                ADD_FAILURE() << "no datagram " << when;
                return last;
            }
            const uint32_t trig = tavosim::GetU16(d->bytes, 0);
            EXPECT_EQ(trig, (last + 1) & 0xFFFF)
                << when << ", datagram " << i
                << (d->bytes == previous ? " (the same bytes again)" : "");
            last = trig;
            previous = d->bytes;
        }
        return last;
    }
    UdpReceiver rx;
};

TEST_F(StreamTest, DatagramLayoutFollowsTheModel)
{
    start(5000);
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
    auto d = rx.receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes.size(), 50u);
    EXPECT_EQ(d->fromIp, emu->addressHostOrder());
    const Bytes &b = d->bytes;
    EXPECT_EQ(tavosim::GetPos48(b, 4), 4096 * 10);
    EXPECT_EQ(tavosim::GetPos48(b, 20), -4096 * 2);
    EXPECT_EQ(tavosim::GetPos48(b, 36), 123);
    EXPECT_EQ(tavosim::GetU16(b, 2), 0u); // status word of X1: nothing latched, no error
    auto next = rx.receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(tavosim::GetU16(next->bytes, 0), (tavosim::GetU16(b, 0) + 1) & 0xFFFF);
    EXPECT_GE(tavosim::GetU32(next->bytes, 10), tavosim::GetU32(b, 10)); // timestamp runs on
}

TEST_F(StreamTest, OneDatagramPerTimerTrigger)
{
    start(5000);
    // Timed from the switch-on: a device that falls behind sends the
    // triggers it owes in a burst, but never one before its time.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
    auto first = rx.receive();
    ASSERT_TRUE(first);
    uint32_t last = tavosim::GetU16(first->bytes, 0);
    for (int i = 0; i < 20; ++i) {
        auto d = rx.receive();
        ASSERT_TRUE(d);
        const uint32_t trig = tavosim::GetU16(d->bytes, 0);
        EXPECT_EQ(trig, (last + 1) & 0xFFFF);
        last = trig;
    }
    // The 21st trigger comes 20 periods of 5 ms after the first.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 95ms);
}

TEST_F(StreamTest, NoTimerNoDatagramsButOnePerSoftwareTrigger)
{
    start(5000);
    EXPECT_FALSE(rx.receive(100ms));
    EXPECT_EQ(status8(cmd::SoftwareTrigger, {1}), 0);
    auto d = rx.receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bytes.size(), 50u);
    EXPECT_EQ(tavosim::GetU16(d->bytes, 0), 1u);
    EXPECT_FALSE(rx.receive(50ms));
}

TEST_F(StreamTest, StreamStopsWithItsSwitchAndWithItsConnection)
{
    start(2000);
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
    ASSERT_TRUE(rx.receive());
    ASSERT_EQ(status8(cmd::EnDisableSoftRT, {0}), 0);
    while (rx.receive(50ms)) {
    }
    EXPECT_FALSE(rx.receive(100ms));
    ASSERT_EQ(status8(cmd::EnDisableSoftRT, {1}), 0);
    ASSERT_TRUE(rx.receive());
    client.reset();
    ASSERT_TRUE(
        emu->waitForModel([](const tavosim::DeviceModel &m) { return !m.state.streaming; }, 2s));
    while (rx.receive(50ms)) {
    }
    EXPECT_FALSE(rx.receive(100ms));
}

TEST_F(StreamTest, ForcedRateWithoutTimer)
{
    tavosim::Faults f;
    f.streamRate = 500;
    emu->setFaults(f);
    start(5000);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rx.receive()) << i;
}

// The timer re-timed, or switched off and on, while the stream runs: every
// trigger is one datagram, and the counter goes on by one per datagram
// across each change (the periods leave the receiver's buffer seconds of
// room while the commands are under way).
TEST_F(StreamTest, CounterCountsOnAcrossTimerChanges)
{
    start(3000);
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
    auto first = receiveOwn();
    ASSERT_TRUE(first);
    uint32_t last = expectCountingOn(tavosim::GetU16(first->bytes, 0), 3, "at the start");
    for (const uint32_t period : {4000u, 2000u, 3500u, 2500u}) {
        ASSERT_EQ(status8(cmd::SetTriggerPeriod, U32(period)), 0);
        last = expectCountingOn(last, 4,
                                ("after the period became " + std::to_string(period)).c_str());
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(status8(cmd::EnDisTimerTrig, {0}), 0);
        ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
        last = expectCountingOn(last, 4, "after the timer was switched off and on");
    }
}

// Resetting the counter restarts the timer: what fell due before the reset
// still comes with the old counts, then the new run begins at 1.
TEST_F(StreamTest, CounterResetRestartsTheRunAtOne)
{
    start(3000);
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
    auto first = receiveOwn();
    ASSERT_TRUE(first);
    uint32_t last = expectCountingOn(tavosim::GetU16(first->bytes, 0), 4, "before the reset");
    ASSERT_GE(last, 5u);
    call(cmd::ResetTriggerCount);
    for (;;) {
        auto d = receiveOwn();
        ASSERT_TRUE(d) << "no datagram after the reset";
        const uint32_t trig = tavosim::GetU16(d->bytes, 0);
        if (trig < last) {
            EXPECT_EQ(trig, 1u) << "the first trigger after the reset";
            expectCountingOn(trig, 4, "after the reset");
            return;
        }
        EXPECT_EQ(trig, last + 1) << "a trigger before the reset";
        last = trig;
    }
}

// A forced stream rate sends datagrams that count up by one, whether the
// timer is off or runs at another period.
TEST_F(StreamTest, ForcedRateCountsOnePerDatagram)
{
    for (const bool timer : {false, true}) {
        SCOPED_TRACE(timer ? "timer at 5 ms" : "timer off");
        tavosim::Faults f;
        f.streamRate = 500;
        emu->setFaults(f);
        start(5000);
        if (timer) {
            ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
        }
        auto first = receiveOwn();
        ASSERT_TRUE(first);
        expectCountingOn(tavosim::GetU16(first->bytes, 0), 10, "at the forced rate");
        ASSERT_EQ(status8(cmd::EnDisableSoftRT, {0}), 0);
        if (timer) {
            ASSERT_EQ(status8(cmd::EnDisTimerTrig, {0}), 0);
        }
        while (rx.receive(50ms)) {
        }
    }
}

TEST_F(StreamTest, StreamFaults)
{
    const std::string wrong = tavosim::UniqueLoopbackAddress();
    tavosim::Faults f;
    f.dropEvery = 3;        // datagrams 3, 6, ... never come
    f.duplicateEvery = 4;   // 4, 8, ... come twice
    f.wrongSizeEvery = 5;   // 5, 10, ... are 49 bytes long
    f.wrongSenderEvery = 7; // 7, 14, ... from another address
    f.wrongSenderAddress = wrong;
    emu->setFaults(f);
    start(2000);
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
    std::vector<UdpReceiver::Datagram> got;
    for (int i = 0; i < 20; ++i) {
        auto d = rx.receive();
        ASSERT_TRUE(d);
        got.push_back(*d);
    }
    // Number the datagrams by their trigger counter, relative to the first.
    const uint32_t base = tavosim::GetU16(got[0].bytes, 0) - 1;
    std::map<uint32_t, int> seen; // how often each datagram came
    for (const auto &d : got) {
        const uint32_t n = tavosim::GetU16(d.bytes, 0) - base;
        ++seen[n];
        EXPECT_NE(n % 3, 0u) << n;
        EXPECT_EQ(d.bytes.size(), n % 5 == 0 ? 49u : 50u) << n;
        EXPECT_EQ(d.fromIp, n % 7 == 0 ? tavosim::ParseIPv4(wrong) : emu->addressHostOrder()) << n;
    }
    for (const auto &[n, times] : seen) {
        if (n >= 16)
            continue; // its duplicate may still be on its way
        EXPECT_EQ(times, n % 4 == 0 && n % 7 != 0 ? 2 : 1) << n;
    }
}

TEST_F(StreamTest, WrongSenderThatCannotBeBoundLeavesItsDatagramsOut)
{
    tavosim::Faults f;
    f.wrongSenderEvery = 2;
    f.wrongSenderAddress = "no.such.address";
    emu->setFaults(f);
    start(2000);
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
    std::vector<uint32_t> counters;
    for (int i = 0; i < 6; ++i) {
        auto d = rx.receive();
        ASSERT_TRUE(d) << i;
        EXPECT_EQ(d->fromIp, emu->addressHostOrder()) << i;
        counters.push_back(tavosim::GetU16(d->bytes, 0));
    }
    // Every second datagram is missing: the counters go up in steps of 2.
    for (std::size_t i = 1; i < counters.size(); ++i)
        EXPECT_EQ((counters[i] - counters[i - 1]) & 0xFFFF, 2u) << i;
    EXPECT_TRUE(client->call(cmd::GetInterfaceVersion)); // the device still serves
}

} // namespace
