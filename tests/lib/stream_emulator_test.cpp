// Soft-realtime mode against the device emulator: triggered samples arrive
// with the model's values, and of a timer stream with faulty datagrams
// exactly the faulty ones are dropped.
#include "emulator_channel_fixture.h"

#include "tavosim/faults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using tavosim::DeviceModel;

namespace {

// 2 bytes of trigger count, then 18 per axis: status 2, position widened from 6 to 8, and two
// words of 4. That makes 2 + 3 * 18 = 56.
constexpr int kConvertedSize = 56;

// One converted entry, read through the library's field lookup.
struct Entry {
    uint16_t trigger = 0;
    uint16_t status[3] = {};
    int64_t position[3] = {};
};

class StreamOnEmulator : public EmulatorChannelTest {
protected:
    // Switches streaming off before the base class tears down, because a failed ASSERT can leave a
    // test with the mode still on. The result is ignored; the mode may be off already.
    void TearDown() override
    {
        TavoSelectMode(conn, 0);
        EmulatorChannelTest::TearDown();
    }

    // Looks up one field and copies it out, checking that the library reports the size of T. The
    // const_cast serves the lookup's signature; the entry is only read here.
    template <class T>
    T Field(const uint8_t *entry, uint32_t group, uint32_t id)
    {
        void *p = nullptr;
        int32_t size = 0;
        EXPECT_EQ(TavoGetDataFieldPtr(conn, const_cast<uint8_t *>(entry), group, id, &p, &size),
                  0u);
        EXPECT_EQ(size, static_cast<int32_t>(sizeof(T)));
        T v{};
        // Copied bytewise because fields are packed: the first axis's position starts at byte 4,
        // which is not aligned for an int64_t.
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Reads converted entries until `n` have come or the deadline passes.
    std::vector<Entry> Read(size_t n, std::chrono::milliseconds timeout = 5s)
    {
        std::vector<Entry> entries;
        std::vector<uint8_t> buffer(64 * kConvertedSize);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // A read can bring up to 64 entries, so the result may hold more than `n`; after the
        // deadline it may hold fewer. Callers therefore check the size themselves.
        while (entries.size() < n && std::chrono::steady_clock::now() < deadline) {
            uint32_t got = 0;
            const uint32_t r = TavoReadFIFOData(conn, buffer.data(), 64, &got, 20);
            EXPECT_EQ(r, 0u);
            for (uint32_t i = 0; i < got; ++i) {
                const uint8_t *e = buffer.data() + static_cast<size_t>(i) * kConvertedSize;
                Entry entry;
                // Group 0 holds what the whole sample shares, and groups 1 to 3 are the axes 0 to
                // 2. In an axis group, 1000 is the status and 1001 the position.
                entry.trigger = Field<uint16_t>(e, 0, 1);
                for (uint32_t g = 1; g <= 3; ++g) {
                    entry.status[g - 1] = Field<uint16_t>(e, g, 1000);
                    entry.position[g - 1] = Field<int64_t>(e, g, 1001);
                }
                entries.push_back(entry);
            }
        }
        return entries;
    }
};

TEST_F(StreamOnEmulator, SoftwareTriggersArriveWithTheModelsValues)
{
    // A negative value shows whether the sign survives the widening from 48 to 64 bits, and 1 <<
    // 40 on the third axis whether anything is cut at 32 bits.
    MoveTo(0, -123456);
    MoveTo(2, int64_t{1} << 40);
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    EXPECT_TRUE(FromModel<bool>([](DeviceModel &m) { return m.state.streaming; }));
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(TavoSoftwareTrigger(conn, 0), 0u);

    const std::vector<Entry> entries = Read(5);
    ASSERT_EQ(entries.size(), 5u);
    const uint16_t status0 = FromModel<uint16_t>([](DeviceModel &m) { return m.statusWord(0); });
    // The device stamps each sample with its trigger count at sending time,
    // so triggers that come close together may share a count.
    const auto triggers = FromModel<uint64_t>([](DeviceModel &m) { return m.state.triggerBase; });
    // The model counts in 64 bits while a sample carries the low 16, hence the cast.
    EXPECT_EQ(entries.back().trigger, static_cast<uint16_t>(triggers));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            EXPECT_GE(entries[i].trigger, entries[i - 1].trigger);
        }
        EXPECT_EQ(entries[i].position[0], -123456);
        EXPECT_EQ(entries[i].position[1], 0);
        EXPECT_EQ(entries[i].position[2], int64_t{1} << 40);
        EXPECT_EQ(entries[i].status[0], status0);
    }

    ASSERT_EQ(TavoSelectMode(conn, 0), 0u);
    EXPECT_FALSE(FromModel<bool>([](DeviceModel &m) { return m.state.streaming; }));
}

// The raw read hands back each datagram as the device sent it: every field
// at its raw place and size, little-endian, positions in 48 bits.
TEST_F(StreamOnEmulator, SoftwareTriggersArriveRawWithTheModelsValues)
{
    // The converted size less the widening of three positions by 2 bytes each: 56 - 6 = 50.
    constexpr int kRawSize = 50;
    MoveTo(0, -123456);
    // The largest positive value that signed 48 bits can hold.
    MoveTo(2, (int64_t{1} << 47) - 1);
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(TavoSoftwareTrigger(conn, 0), 0u);

    std::vector<uint8_t> raw;
    std::vector<uint8_t> buffer(8 * kRawSize);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (raw.size() < 3 * kRawSize && std::chrono::steady_clock::now() < deadline) {
        uint32_t got = 0;
        ASSERT_EQ(TavoReadFIFODataRaw(conn, buffer.data(), 8, &got, 20), 0u);
        // `got` counts datagrams, not bytes, so it is scaled by the datagram size; the rest of the
        // buffer is stale.
        raw.insert(raw.end(), buffer.begin(), buffer.begin() + got * kRawSize);
    }
    ASSERT_EQ(raw.size(), 3u * kRawSize);

    struct AxisValues {
        uint16_t status;
        uint32_t signals;
    };
    // Takes all the expected values in one visit to the model. Signal A fills the low half of the
    // 32-bit word and signal B the high half.
    const auto model = FromModel<std::vector<AxisValues>>([](DeviceModel &m) {
        std::vector<AxisValues> v;
        for (int i = 0; i < 3; ++i)
            v.push_back(
                {m.statusWord(i), m.signalA(i) | static_cast<uint32_t>(m.signalB(i)) << 16});
        return v;
    });
    const int64_t positions[3] = {-123456, 0, (int64_t{1} << 47) - 1};
    // Returns a raw field as an unsigned number, built from its last byte down because the wire is
    // little-endian. The bytes C0 1D FE FF FF FF give 0xFFFFFFFE1DC0.
    const auto rawField = [&](uint8_t *entry, uint32_t group, uint32_t id, int32_t wantSize) {
        void *p = nullptr;
        int32_t size = 0;
        EXPECT_EQ(TavoGetDataFieldPtrRaw(conn, entry, group, id, &p, &size), 0u);
        EXPECT_EQ(size, wantSize);
        uint64_t v = 0;
        for (int32_t b = size - 1; b >= 0; --b)
            v = v << 8 | static_cast<const uint8_t *>(p)[b];
        return v;
    };
    uint64_t previousTrigger = 0;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        uint8_t *entry = raw.data() + n * kRawSize;
        const uint64_t trigger = rawField(entry, 0, 1, 2);
        EXPECT_GE(trigger, previousTrigger);
        previousTrigger = trigger;
        for (uint32_t g = 1; g <= 3; ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(rawField(entry, g, 1000, 2), model[g - 1].status);
            // The raw field is not sign-extended, so the expected value is cut to 48 bits too:
            // -123456 becomes 0xFFFFFFFE1DC0.
            const uint64_t position48 = static_cast<uint64_t>(positions[g - 1]) & 0xFFFFFFFFFFFFull;
            EXPECT_EQ(rawField(entry, g, 1001, 6), position48);
            EXPECT_EQ(rawField(entry, g, 1003, 4), model[g - 1].signals);
        }
    }
    const auto triggers = FromModel<uint64_t>([](DeviceModel &m) { return m.state.triggerBase; });
    EXPECT_EQ(previousTrigger, triggers & 0xFFFF);
}

TEST_F(StreamOnEmulator, OfATimerStreamOnlyTheFaultyDatagramsAreDropped)
{
    tavosim::Faults faults;
    faults.wrongSizeEvery = 4;   // 49 bytes
    faults.wrongSenderEvery = 5; // from another address
    // The faults are in place before the stream starts, so they cover it from its first datagram.
    emu.setFaults(faults);
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    ASSERT_EQ(TavoSetTimerTriggerPeriod(conn, 1000), 0u); // 1 kHz
    ASSERT_EQ(TavoEnableTimerTrigger(conn, 1), 0u);
    // Of every 20 datagrams 8 are faulty (4, 5, 8, 10, 12, 15, 16 and 20) and 12 arrive, so 200
    // entries span about 333 trigger counts, many full periods of the pattern.
    const std::vector<Entry> entries = Read(200);
    ASSERT_EQ(TavoEnableTimerTrigger(conn, 0), 0u);
    ASSERT_GE(entries.size(), 200u);

    // The trigger counter numbers the datagrams; datagram k (from 1) is
    // faulty when k is a multiple of 4 or 5. Find the offset between the
    // two and check that exactly the faulty ones are missing.
    std::set<int64_t> received;
    int64_t last = entries.front().trigger;
    int64_t unwrapped = last;
    for (const Entry &e : entries) {
        // The 16-bit difference undoes the counter's wrap: from 65535 to 2 it adds 3. The first
        // entry adds 0.
        unwrapped += static_cast<uint16_t>(e.trigger - last);
        last = e.trigger;
        received.insert(unwrapped);
    }
    const int64_t first = *received.begin();
    const int64_t lastSeen = *received.rbegin();
    const auto faulty = [](int64_t k) { return k % 4 == 0 || k % 5 == 0; };
    int matches = 0;
    // The pattern of multiples of 4 and 5 repeats every 20, so these offsets cover all the
    // distinct alignments.
    for (int64_t offset = 0; offset < 20; ++offset) {
        bool ok = true;
        // A count must be present exactly when its datagram is not faulty; the first mismatch
        // rules the offset out.
        for (int64_t c = first; c <= lastSeen && ok; ++c)
            ok = faulty(c + offset) != (received.count(c) == 1);
        matches += ok;
    }
    // Zero matches mean that a good datagram was lost or a faulty one let through.
    EXPECT_EQ(matches, 1) << "received " << received.size() << " of " << (lastSeen - first + 1);
}

TEST_F(StreamOnEmulator, TriggerSourcesExcludeEachOther)
{
    ASSERT_EQ(TavoEnableTimerTrigger(conn, 1), 0u);
    // The code names the source that is already on, not the one asked for; a software trigger is
    // refused in the same way.
    EXPECT_EQ(TavoEnableExternalTrigger(conn, 1), Tavo_TimerTrgEn);
    EXPECT_EQ(TavoSoftwareTrigger(conn, 0), Tavo_TimerTrgEn);
    // The other source is accepted once the first is off, and then the roles are reversed.
    ASSERT_EQ(TavoEnableTimerTrigger(conn, 0), 0u);
    ASSERT_EQ(TavoEnableExternalTrigger(conn, 1), 0u);
    EXPECT_EQ(TavoEnableTimerTrigger(conn, 1), Tavo_ExtTrgEn);
    EXPECT_EQ(TavoSoftwareTrigger(conn, 0), Tavo_ExtTrgEn);
    EXPECT_EQ(TavoEnableExternalTrigger(conn, 0), 0u);
}

} // namespace
