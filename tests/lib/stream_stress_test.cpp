// The receiver under concurrent use: a FIFO reader, a command sender and a
// callback that sends commands run while the mode is switched on and off
// again and again, and while a paced stream must arrive without loss. A
// watchdog turns a deadlock into a failure.
#include "stream_fixture.h"
#include "tavosim/commands.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace cmd = tavosim::cmd;

namespace streamtest {
namespace {

// Aborts the test program when it is not dismissed in time.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds deadline)
        : thread_([this, deadline] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!cv_.wait_for(lock, deadline, [this] { return done_; })) {
                  std::fprintf(stderr, "watchdog: no progress within %llds, deadlock\n",
                               static_cast<long long>(deadline.count()));
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

struct CallbackStats {
    std::atomic<uint32_t> calls{0};
    std::atomic<uint32_t> commandFailures{0};
};

void CommandingCallback(int32_t handle, int32_t, void *context)
{
    auto *stats = static_cast<CallbackStats *>(context);
    ++stats->calls;
    uint32_t ticks = 0;
    if (TavoGetTimestampTicks(handle, &ticks) != 0 || ticks != 7)
        ++stats->commandFailures;
}

class Stress : public StreamTest {
protected:
    void SetUp() override
    {
        StreamTest::SetUp();
        device.setLogLimit(16);
        device.reply(cmd::GetTimestampTicks, {7});
        device.reply(cmd::GetTimerTriggerPeriod, conntest::U32(1000));
    }

    // A thread that sends commands until told to stop.
    std::thread Commander()
    {
        return std::thread([this] {
            while (!stop) {
                uint32_t period = 0;
                if (TavoGetTimerTriggerPeriod(conn, &period) != 0 || period != 1000)
                    ++commandFailures;
                ++commands;
            }
        });
    }

    std::atomic<bool> stop{false};
    std::atomic<uint32_t> commands{0};
    std::atomic<uint32_t> commandFailures{0};
};

TEST_F(Stress, SwitchingUnderLoadNeitherDeadlocksNorLeaks)
{
    Watchdog watchdog(90s);
    const int fds = OpenDescriptors();
    const int threads = Threads();

    CallbackStats stats;
    ASSERT_EQ(TavoSetDataCallback(conn, &stats, 1, 1, CommandingCallback), 0u);
    std::atomic<uint32_t> readEntries{0};
    std::thread reader([&] {
        std::vector<uint8_t> buffer(64 * kRawSize);
        while (!stop) {
            uint32_t n = 0;
            TavoReadFIFODataRaw(conn, buffer.data(), 64, &n, 2);
            readEntries += n;
        }
    });
    std::thread commander = Commander();
    // A gentle stream to whatever port was announced last.
    std::thread sender([&] {
        for (uint32_t seq = 0; !stop; ++seq) {
            if (destPort != 0)
                Send(Numbered(seq));
            std::this_thread::sleep_for(100us);
        }
    });

    int failures = 0;
    for (int i = 0; i < 100; ++i) {
        failures += TavoSelectMode(conn, 1) != 0;
        // Let the stream and the callback run a little while the mode is on.
        const uint32_t before = stats.calls;
        WaitUntil([&] { return stats.calls > before; }, 200ms);
        failures += TavoSelectMode(conn, 0) != 0;
    }
    stop = true;
    sender.join();
    commander.join();
    reader.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(commandFailures.load(), 0u);
    EXPECT_EQ(stats.commandFailures.load(), 0u);
    EXPECT_GT(stats.calls.load(), 0u);
    EXPECT_GT(readEntries.load(), 0u);
    EXPECT_GT(commands.load(), 0u);
    EXPECT_FALSE(Record(conn)->SoftRTActive.load());
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_TRUE(ThreadsBackTo(threads)) << Threads();
}

TEST_F(Stress, PacedStreamArrivesCompleteUnderLoad)
{
    Watchdog watchdog(90s);
    constexpr uint32_t kSamples = 3000;
    constexpr uint32_t kWindow = 32; // datagrams in flight at most

    CallbackStats stats;
    ASSERT_EQ(TavoSetDataCallback(conn, &stats, 1, 1, CommandingCallback), 0u);
    ASSERT_EQ(TavoSelectMode(conn, 1), 0u);

    std::mutex mutex;
    std::vector<uint32_t> received;
    std::atomic<uint32_t> receivedCount{0};
    std::atomic<uint32_t> readErrors{0};
    std::thread reader([&] {
        std::vector<uint8_t> buffer(100 * kRawSize);
        while (receivedCount < kSamples && !stop) {
            uint32_t n = 0;
            if (TavoReadFIFODataRaw(conn, buffer.data(), 100, &n, 5) != 0)
                ++readErrors;
            std::lock_guard<std::mutex> lock(mutex);
            for (uint32_t i = 0; i < n; ++i)
                received.push_back(RawSequence(buffer.data() + static_cast<size_t>(i) * kRawSize));
            receivedCount = static_cast<uint32_t>(received.size());
        }
    });
    std::thread commander = Commander();

    // Paced by what has arrived, so that the socket's buffer never fills
    // even when the receiver is kept from running for a while.
    bool sent = true;
    for (uint32_t seq = 0; seq < kSamples && sent; ++seq) {
        sent = WaitUntil([&] { return seq < receivedCount + EntryCount() + kWindow; }, 10s) &&
               Send(Numbered(seq));
    }
    EXPECT_TRUE(sent);
    EXPECT_TRUE(WaitUntil([&] { return receivedCount >= kSamples; }, 20s)) << receivedCount;
    stop = true;
    reader.join();
    commander.join();

    EXPECT_EQ(readErrors.load(), 0u);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(received.size(), kSamples);
    for (uint32_t i = 0; i < kSamples; ++i)
        ASSERT_EQ(received[i], i) << "lost or reordered at " << i;
    EXPECT_GT(stats.calls.load(), 0u);
    EXPECT_EQ(stats.commandFailures.load(), 0u);
    EXPECT_EQ(commandFailures.load(), 0u);
}

} // namespace
} // namespace streamtest
