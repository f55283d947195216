// The receiver against the device's stream: what is stored, what is
// dropped, the loss of a full FIFO, the data callback and the FIFO reads.
#include "stream_fixture.h"
#include "tavosim/commands.h"

#include <array>
#include <mutex>

namespace streamtest {
namespace {

// Switches the connection to mode 1 before each test, so a datagram sent by the test can reach the
// FIFO. Its helpers number the samples, so a test can tell by sequence which entries were kept,
// lost or read.
class Receiver : public StreamTest {
protected:
    void SetUp() override
    {
        StreamTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be checked here before conn is used.
        if (!HasFatalFailure()) {
            ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
        }
    }

    // Sends numbered samples first..last and waits until the newest is stored.
    void SendNumbered(uint32_t first, uint32_t last)
    {
        // An ASSERT in this helper ends the helper, not the calling test. last must stay below the
        // largest uint32_t, or the counter wraps and the loop never ends.
        for (uint32_t seq = first; seq <= last; ++seq)
            ASSERT_TRUE(Send(Numbered(seq)));
        // The wait is on the newest sequence and not on the entry count, because the count stands
        // still once the FIFO is full while newer samples still replace older ones.
        ASSERT_TRUE(WaitUntil([&] { return NewestSequence() == last; }))
            << "newest " << NewestSequence();
    }

    // Reads up to max entries with no waiting and returns their sequence numbers in FIFO order.
    // The library's code goes to result, so a test can check a loss report together with the
    // entries that came with it.
    std::vector<uint32_t> ReadRawSequences(uint32_t max, uint32_t *result)
    {
        // The cast makes the multiplication run in size_t instead of 32 bits.
        std::vector<uint8_t> buffer(static_cast<size_t>(max) * kRawSize);
        // A start value larger than any max used here, so that a count of 0 or more entries can
        // only come from the call itself.
        uint32_t n = 12345;
        *result = TavoReadFIFODataRaw(conn, buffer.data(), max, &n, 0);
        std::vector<uint32_t> seqs;
        for (uint32_t i = 0; i < n; ++i)
            seqs.push_back(RawSequence(buffer.data() + static_cast<size_t>(i) * kRawSize));
        return seqs;
    }

    // Works like ReadRawSequences, but the entries are in the converted layout and so have their
    // own stride. The two differ after a loss: the raw read hands over one entry with the report,
    // this one none.
    std::vector<uint32_t> ReadConvertedSequences(uint32_t max, uint32_t *result)
    {
        std::vector<uint8_t> buffer(static_cast<size_t>(max) * kConvertedSize);
        uint32_t n = 12345;
        *result = TavoReadFIFOData(conn, buffer.data(), max, &n, 0);
        std::vector<uint32_t> seqs;
        for (uint32_t i = 0; i < n; ++i)
            seqs.push_back(
                ConvertedSequence(buffer.data() + static_cast<size_t>(i) * kConvertedSize));
        return seqs;
    }

    // Both ends are included: Range(7, 44) has 38 values. A first above last gives an empty
    // vector.
    static std::vector<uint32_t> Range(uint32_t first, uint32_t last)
    {
        std::vector<uint32_t> v;
        for (uint32_t s = first; s <= last; ++s)
            v.push_back(s);
        return v;
    }
};

// Values at the edges of the fields, so that a swapped, cut or wrongly signed field shows up in
// the comparison.
Sample FullRangeSample()
{
    Sample s;
    s.Global = 0x8001;
    // The small negative position has to keep its sign when it is widened to 64 bits.
    s.Axes[0] = {0x1234, -2, 0x89ABCDEF, 0x00000001};
    // The largest position a signed 48-bit number can hold; the next axis has the smallest.
    s.Axes[1] = {0xFFFF, (int64_t{1} << 47) - 1, 0xFFFFFFFF, 0x7FFFFFFF};
    s.Axes[2] = {0x0000, -(int64_t{1} << 47), 0x80000000, 0x12345678};
    return s;
}

TEST_F(Receiver, DatagramIsStoredRawUnchanged)
{
    const std::vector<uint8_t> sent = Encode(FullRangeSample());
    // 2 bytes for Global and 16 for each of three axes: 2 of status, 6 of position and two words
    // of 4. 2 + 3 * 16 = 50.
    ASSERT_EQ(sent.size(), 50u);
    ASSERT_TRUE(Send(sent));
    ASSERT_TRUE(WaitForEntries(1));
    // Room for two entries although one was sent, so n == 1 shows the number delivered and not the
    // number asked for.
    std::array<uint8_t, 2 * kRawSize> buffer{};
    uint32_t n = 0;
    ASSERT_EQ(TavoReadFIFODataRaw(conn, buffer.data(), 2, &n, 0), 0u);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + kRawSize), sent);
    // Reading takes the entry out of the FIFO.
    EXPECT_EQ(EntryCount(), 0);
}

TEST_F(Receiver, DatagramIsConvertedFieldByField)
{
    const Sample s = FullRangeSample();
    ASSERT_TRUE(Send(s));
    ASSERT_TRUE(WaitForEntries(1));
    std::array<uint8_t, kConvertedSize> entry{};
    uint32_t n = 0;
    ASSERT_EQ(TavoReadFIFOData(conn, entry.data(), 1, &n, 0), 0u);
    ASSERT_EQ(n, 1u);

    // Every field through the library's own field lookup.
    const auto field = [&](uint32_t group, uint32_t id, int32_t wantSize) {
        void *p = nullptr;
        int32_t size = 0;
        EXPECT_EQ(TavoGetDataFieldPtr(conn, entry.data(), group, id, &p, &size), 0u);
        EXPECT_EQ(size, wantSize);
        return static_cast<const uint8_t *>(p);
    };
    // The second argument only picks the type; its value is overwritten. Copying with memcpy
    // avoids reading through a pointer that may not be aligned for that type.
    const auto get = [](const uint8_t *p, auto value) {
        std::memcpy(&value, p, sizeof value);
        return value;
    };
    EXPECT_EQ(get(field(0, 1, 2), uint16_t{}), s.Global);
    // Group 0 holds the global field, so the axes start at group 1 and axis index g - 1 belongs to
    // group g.
    for (uint32_t g = 1; g <= 3; ++g) {
        SCOPED_TRACE(g);
        const Sample::Axis &a = s.Axes[g - 1];
        EXPECT_EQ(get(field(g, 1000, 2), uint16_t{}), a.Status);
        EXPECT_EQ(get(field(g, 1001, 8), int64_t{}), a.Position);
        EXPECT_EQ(get(field(g, 1002, 4), uint32_t{}), a.Word2);
        EXPECT_EQ(get(field(g, 1003, 4), uint32_t{}), a.Word3);
    }
}

TEST_F(Receiver, WrongSizesAndWrongSendersAreDropped)
{
    const std::vector<uint8_t> good = Encode(Numbered(7));
    // One byte too many and one too few, 51 and 49 instead of 50, show that the length must match
    // exactly.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    ASSERT_TRUE(Send(longer));
    ASSERT_TRUE(Send(shorter));
    ASSERT_TRUE(Send(std::vector<uint8_t>{}));
    ASSERT_TRUE(Send(std::vector<uint8_t>(300, 0xAB))); // longer than the receive buffer
    const std::string stranger = tavosim::UniqueLoopbackAddress();
    // The content is a valid sample of the right length, so the sender's address is the only
    // ground for dropping it.
    ASSERT_TRUE(device.sendDatagramFrom(stranger, destIp, destPort, Encode(Numbered(99))));
    // The good sample goes last: once 7 is stored, the datagrams before it have been dealt with,
    // and a count of 1 means that none of them was kept.
    ASSERT_TRUE(Send(good));
    ASSERT_TRUE(WaitUntil([&] { return NewestSequence() == 7; }));
    EXPECT_EQ(EntryCount(), 1);
    uint32_t r = 0;
    EXPECT_EQ(ReadRawSequences(10, &r), (std::vector<uint32_t>{7}));
    // A dropped datagram is not a loss in the FIFO's sense, so no overflow is reported.
    EXPECT_EQ(r, 0u);
}

// A FIFO small enough to overflow with a few dozen samples. At 50 bytes an entry, 2000 bytes give
// 40 slots, of which one stays unused.
class SmallFifo : public Receiver {
protected:
    void SetUp() override
    {
        // Calls the base of Receiver and skips Receiver::SetUp, which would switch the mode on
        // first; the size is refused from then on.
        StreamTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(TavoSetFIFOSize(conn, 100), 0u); // becomes 2000: 40 slots, 39 entries
        ASSERT_EQ(TavoSelectMode(conn, 1), 0u);
    }
};

TEST_F(SmallFifo, RawReadReportsTheLossOnceAndCountsTheDeliveredEntry)
{
    uint32_t size = 0;
    ASSERT_EQ(TavoGetFIFOSize(conn, &size), 0u);
    ASSERT_EQ(size, 2000u);
    SendNumbered(0, 44); // 0..5 are pushed out
    EXPECT_EQ(EntryCount(), 39);

    uint32_t r = 0;
    // The entry that reports the loss is delivered with it.
    EXPECT_EQ(ReadRawSequences(100, &r), (std::vector<uint32_t>{6}));
    EXPECT_EQ(r, Tavo_FIFOOverflow);
    // The 38 entries left after the one delivered with the report. The code is 0 now, so a loss is
    // reported by one read only.
    EXPECT_EQ(ReadRawSequences(100, &r), Range(7, 44));
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(EntryCount(), 0);
}

TEST_F(SmallFifo, ConvertedReadReportsTheLossAndLeavesTheEntry)
{
    // 50 samples for 39 places: 0 to 10 are lost and 11 is the oldest one kept.
    SendNumbered(0, 49);
    uint32_t r = 0;
    EXPECT_EQ(ReadConvertedSequences(100, &r), std::vector<uint32_t>{});
    EXPECT_EQ(r, Tavo_FIFOOverflow);
    // The report has consumed nothing, so the next read starts at the oldest kept entry, 11.
    EXPECT_EQ(EntryCount(), 39);
    EXPECT_EQ(ReadConvertedSequences(5, &r), Range(11, 15));
    EXPECT_EQ(r, 0u);
    // Reading goes on, and a new loss is reported again.
    SendNumbered(50, 100);
    // After five entries were read, 16 to 49 were left, 34 of them. 51 more make 85, so 46 are
    // pushed out and 62 is the oldest kept.
    EXPECT_EQ(ReadConvertedSequences(100, &r), std::vector<uint32_t>{});
    EXPECT_EQ(r, Tavo_FIFOOverflow);
    EXPECT_EQ(ReadConvertedSequences(100, &r), Range(62, 100));
    EXPECT_EQ(r, 0u);
}

// A burst of several batches: passes end at the full FIFO and go on with the
// rest of their batch, and what is kept is still the newest entries in order,
// the loss reported once.
TEST_F(SmallFifo, BurstOfSeveralBatchesKeepsTheNewestInOrder)
{
    // 200 samples less 39 places: 161 is the oldest kept, and it comes with the report.
    SendNumbered(0, 199);
    EXPECT_EQ(EntryCount(), 39);
    uint32_t r = 0;
    EXPECT_EQ(ReadRawSequences(100, &r), (std::vector<uint32_t>{161}));
    EXPECT_EQ(r, Tavo_FIFOOverflow);
    EXPECT_EQ(ReadRawSequences(100, &r), Range(162, 199));
    EXPECT_EQ(r, 0u);
}

TEST_F(SmallFifo, ClearKeepsTheLossPending)
{
    SendNumbered(0, 44);
    // Clearing empties the FIFO but does not take back the report of the samples lost before it.
    ASSERT_EQ(TavoClearFIFO(conn), 0u);
    EXPECT_EQ(EntryCount(), 0);
    SendNumbered(45, 46);
    uint32_t r = 0;
    // Only two samples have come since the clear, far too few to overflow, so the code returned
    // here stems from the earlier loss.
    EXPECT_EQ(ReadRawSequences(10, &r), (std::vector<uint32_t>{45}));
    EXPECT_EQ(r, Tavo_FIFOOverflow);
}

// Records each callback call.
struct CallbackLog {
    // Guards the three vectors, which the callback fills while the test thread looks at them.
    std::mutex mutex;
    std::vector<int32_t> entries;
    std::vector<int32_t> handles;
    std::vector<void *> contexts;

    size_t Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries.size();
    }
    // Returns a copy made under the lock, so the caller can compare it while further calls are
    // being logged.
    std::vector<int32_t> Entries()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
};

void LogCallback(int32_t handle, int32_t entries, void *context)
{
    auto *log = static_cast<CallbackLog *>(context);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->entries.push_back(entries);
    log->handles.push_back(handle);
    log->contexts.push_back(context);
}

// With a threshold of 3, samples 1 and 2 cause no call, the third causes one with count 3 and the
// fourth one with count 4.
TEST_F(Receiver, CallbackFiresFromItsThresholdAndStopsWhenDisabled)
{
    CallbackLog log;
    ASSERT_EQ(TavoSetDataCallback(conn, &log, 1, 3, LogCallback), 0u);
    SendNumbered(1, 2);
    EXPECT_EQ(log.Calls(), 0u);

    SendNumbered(3, 3);
    // The sample can be seen in the FIFO before its callback has run, so the calls need a wait of
    // their own.
    ASSERT_TRUE(WaitUntil([&] { return log.Calls() >= 1; }));
    SendNumbered(4, 4);
    ASSERT_TRUE(WaitUntil([&] { return log.Calls() >= 2; }));
    EXPECT_EQ(log.Entries(), (std::vector<int32_t>{3, 4}));
    {
        // The lock has its own scope because the mutex is not recursive: Calls() below would block
        // if it were still held.
        std::lock_guard<std::mutex> lock(log.mutex);
        // Parentheses give two elements equal to conn; braces would give the two values 2 and
        // conn.
        EXPECT_EQ(log.handles, std::vector<int32_t>(2, conn));
        EXPECT_EQ(log.contexts, std::vector<void *>(2, &log));
    }

    // Reading lowers the count below the threshold again.
    uint32_t r = 0;
    // Four entries less three leave one. Sample 5 makes two, still below the threshold of 3, so
    // the number of calls stays at 2.
    ASSERT_EQ(ReadRawSequences(3, &r).size(), 3u);
    SendNumbered(5, 5);
    EXPECT_EQ(log.Calls(), 2u);

    ASSERT_EQ(TavoSetDataCallback(conn, nullptr, 0, 0, nullptr), 0u);
    // The threshold of 0 passed while disabling is not what the record holds afterwards; it holds
    // 1.
    EXPECT_EQ(Record(conn)->CallbackThreshold, 1);
    EXPECT_EQ(Record(conn)->CallbackContext, &log); // kept
    // These raise the count from 2 to 6, above the old threshold of 3, so only the disabling keeps
    // the callback quiet.
    SendNumbered(6, 9);
    EXPECT_EQ(log.Calls(), 2u);
}

// Calls back into the library from inside the callback; if that blocked, the wait at the end would
// run out.
TEST_F(Receiver, CallbackMayReadTheFifoAndSendCommands)
{
    device.reply(963, {0x2A}); // GetTimestampTicks
    // Both members are atomic because the callback writes them while the test thread polls them.
    struct Context {
        std::atomic<uint32_t> read{0};
        std::atomic<uint32_t> ticks{0};
    } context;
    // The lambda captures nothing, which lets it convert to a plain function pointer; the counters
    // reach it through the context argument.
    const auto callback = [](int32_t handle, int32_t, void *raw) {
        auto *c = static_cast<Context *>(raw);
        std::array<uint8_t, 8 * kRawSize> buffer{};
        uint32_t n = 0;
        TavoReadFIFODataRaw(handle, buffer.data(), 8, &n, 0);
        c->read += n;
        uint32_t ticks = 0;
        if (TavoGetTimestampTicks(handle, &ticks) == 0)
            c->ticks = ticks;
    };
    ASSERT_EQ(TavoSetDataCallback(conn, &context, 1, 1, callback), 0u);
    for (uint32_t seq = 0; seq < 5; ++seq)
        ASSERT_TRUE(Send(Numbered(seq)));
    // One callback may take several samples at once, so the sum of entries read is checked, not
    // the number of calls. 42 is the 0x2A set as the reply.
    EXPECT_TRUE(WaitUntil([&] { return context.read == 5 && context.ticks == 42; }));
}

TEST_F(Receiver, UdpMaxBytesIsTheLargestBacklogAndResets)
{
    // Every datagram on the socket counts, and another test program's device
    // may still stream to a port this connection has been handed again; none
    // sends one this large, so the figures tell this device's datagram apart.
    constexpr int32_t kLarge = 4000;
    ASSERT_TRUE(Send(std::vector<uint8_t>(kLarge, 0x5A))); // counted, then refused by the FIFO
    SendNumbered(1, 1); // stored, so the large one before it has been taken
    int32_t maxBytes = -1;
    ASSERT_EQ(TavoGetUDPMaxBytes(conn, &maxBytes), 0u);
    // The last datagram alone would give 50 and the sum 4050.
    EXPECT_EQ(maxBytes, kLarge) << "the largest, neither the last nor the sum";
    ASSERT_EQ(TavoGetUDPMaxBytes(conn, &maxBytes), 0u);
    EXPECT_LT(maxBytes, kLarge) << "the read did not start the figure again";
    // With nothing received between two reads the second gives 0; a foreign
    // datagram can fall between a pair, so pairs are read until one is quiet.
    EXPECT_TRUE(WaitUntil([&] {
        TavoGetUDPMaxBytes(conn, &maxBytes);
        return TavoGetUDPMaxBytes(conn, &maxBytes) == 0 && maxBytes == 0;
    })) << maxBytes;
}

TEST_F(Receiver, ReadWithoutDataHonoursItsTimeout)
{
    std::array<uint8_t, kConvertedSize> entry{};
    // Non-zero beforehand, so the 0 expected below must have been written by the call.
    uint32_t n = 7;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TavoReadFIFOData(conn, entry.data(), 1, &n, 0), 0u);
    EXPECT_EQ(n, 0u);

    n = 7;
    start = std::chrono::steady_clock::now();
    // A wait that runs out is no error: the code is 0 and only the count tells that nothing came.
    EXPECT_EQ(TavoReadFIFODataRaw(conn, entry.data(), 1, &n, 50), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_EQ(n, 0u);
}

TEST_F(Receiver, NegativeTimeoutWaitsForData)
{
    std::atomic<bool> done{false};
    uint32_t n = 0;
    uint32_t result = 1;
    std::array<uint8_t, 4 * kConvertedSize> buffer{};
    std::thread reader([&] {
        // The result is stored before done is set, so whoever sees done can rely on the read
        // having finished.
        result = TavoReadFIFOData(conn, buffer.data(), 4, &n, -1);
        done = true;
    });
    // The reader blocks until the sample arrives.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(done);
    ASSERT_TRUE(Send(Numbered(3)));
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    if (!done) {
        Send(Numbered(4)); // release the reader before failing
    }
    reader.join();
    EXPECT_EQ(result, 0u);
    // Four entries were asked for, but a single one is enough to end the wait.
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(ConvertedSequence(buffer.data()), 3u);
}

TEST_F(Receiver, ReadOfZeroEntriesWaitsThenRemovesNothing)
{
    SendNumbered(1, 2);
    uint32_t n = 9;
    // With zero entries asked for, a null buffer is accepted even though two entries are stored.
    EXPECT_EQ(TavoReadFIFOData(conn, nullptr, 0, &n, 100), 0u);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(EntryCount(), 2);
}

TEST_F(Receiver, FifoSizeIsFixedWhileOn)
{
    // Receiver has already switched the mode on. The refused call leaves the size at its default,
    // as the check below shows.
    EXPECT_EQ(TavoSetFIFOSize(conn, 5000), Tavo_SoftRTEn);
    uint32_t size = 0;
    EXPECT_EQ(TavoGetFIFOSize(conn, &size), 0u);
    EXPECT_EQ(size, 262144u);
}

// Derives from StreamTest directly, so the mode stays off until a test switches it on itself.
class FifoAdministration : public StreamTest {};

TEST_F(FifoAdministration, StateOffAnswersWithoutAFifo)
{
    uint32_t size = 0;
    EXPECT_EQ(TavoGetFIFOSize(conn, &size), 0u);
    EXPECT_EQ(size, 262144u);
    EXPECT_EQ(EntryCount(), 0);
    EXPECT_EQ(TavoClearFIFO(conn), 0u);
    std::array<uint8_t, kRawSize> buffer{};
    uint32_t n = 5;
    EXPECT_EQ(TavoReadFIFODataRaw(conn, buffer.data(), 1, &n, 0), 0u);
    EXPECT_EQ(n, 0u);
    // The calls above are answered by the library alone, without a request to the device.
    EXPECT_EQ(device.requestCount(), 0u);
}

TEST_F(FifoAdministration, SetFifoSizeHasALowerBoundOnly)
{
    // Pairs of the size set and the size read back. Values below 2000 are raised to it; 2001 shows
    // that nothing is rounded to whole 50-byte entries, and the last one that the size is not
    // treated as signed.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {100, 2000},
        {0, 2000},
        {1999, 2000},
        {2000, 2000},
        {2001, 2001},
        {10000000, 10000000},
        {0x80000000u, 0x80000000u},
    };
    for (const auto &[set, stored] : cases) {
        EXPECT_EQ(TavoSetFIFOSize(conn, set), 0u);
        uint32_t size = 0;
        EXPECT_EQ(TavoGetFIFOSize(conn, &size), 0u);
        EXPECT_EQ(size, stored) << set;
    }
}

TEST_F(FifoAdministration, UnallocatableFifoFailsTheSwitchOn)
{
    const int fds = OpenDescriptors();
    // Setting the size succeeds; the failure shows only when the mode is switched on.
    ASSERT_EQ(TavoSetFIFOSize(conn, 0xFFFFFFF0u), 0u);
    EXPECT_EQ(TavoSelectMode(conn, 1), Tavo_OutOfMemory);
    // The failed switch-on gives back the master role it had requested, and the checks below show
    // that it leaves neither an active mode nor an open descriptor behind.
    EXPECT_EQ(Codes(device.requests()),
              (std::vector<uint32_t>{cmd::RequestMaster, cmd::ReleaseMaster}));
    EXPECT_FALSE(Record(conn)->SoftRTActive.load());
    EXPECT_EQ(OpenDescriptors(), fds);
}

TEST_F(FifoAdministration, CallbackEnableAboveOneIsRefused)
{
    EXPECT_EQ(TavoSetDataCallback(conn, nullptr, 2, 1, LogCallback), Tavo_ParamInvalid);
    // Both the handle and the enable value are wrong here, and the code shows that the enable
    // value is checked first. The last call, with a valid enable value, gets the handle error.
    EXPECT_EQ(TavoSetDataCallback(0, nullptr, 2, 1, LogCallback), Tavo_ParamInvalid);
    EXPECT_EQ(Record(conn)->DataCallback, nullptr);
    EXPECT_EQ(TavoSetDataCallback(0, nullptr, 1, 1, LogCallback), Tavo_InvalidHandle);
}

// The FIFO belongs to the connection, so handles obtained for its axes are turned down by these
// functions.
TEST_F(FifoAdministration, ChildHandlesAreRefused)
{
    int32_t axes[3] = {};
    uint32_t made = 0;
    ASSERT_EQ(TavoGetAxis(conn, axes, 3, &made), 0u);
    // The counts these functions output are cleared even when they refuse.
    int32_t count = 77;
    uint32_t size = 77;
    int32_t maxBytes = 77;
    uint32_t n = 77;
    EXPECT_EQ(TavoFIFOEntryCount(axes[0], &count), Tavo_InvalidHandle);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(TavoClearFIFO(axes[0]), Tavo_InvalidHandle);
    EXPECT_EQ(TavoGetFIFOSize(axes[1], &size), Tavo_InvalidHandle);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(TavoSetFIFOSize(axes[1], 3000), Tavo_InvalidHandle);
    EXPECT_EQ(TavoGetUDPMaxBytes(axes[2], &maxBytes), Tavo_InvalidHandle);
    EXPECT_EQ(maxBytes, 0);
    EXPECT_EQ(TavoReadFIFOData(axes[2], nullptr, 0, &n, 0), Tavo_InvalidHandle);
    EXPECT_EQ(n, 0u);
    // Set again because the call before has cleared it; otherwise the 0 below would prove nothing.
    n = 77;
    EXPECT_EQ(TavoReadFIFODataRaw(axes[2], nullptr, 0, &n, 0), Tavo_InvalidHandle);
    EXPECT_EQ(n, 0u);
}

} // namespace
} // namespace streamtest
