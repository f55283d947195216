// The stream recorder: loss counting by trigger counter and FIFO reports, the
// CSV recording, and both against the emulator dropping datagrams.
#include "tavo_recorder/csv_sink.h"
#include "tavo_recorder/loss_counter.h"
#include "tavo_recorder/recorder.h"

#include "tavosim/emulator.h"

#include <tavolink.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace tavo::recorder;

namespace {

// One row of the table: trigger values in the order they are fed, and the totals expected after
// the last one.
struct LossCase {
    const char *name;
    std::vector<uint32_t> triggers;
    uint64_t lost, gaps, repeated, backwards;
};

TEST(LossCounter, CountsGapsAcrossTheWrap)
{
    // Steps are taken modulo 65536. From 65534 to 1 is 3 ahead, so 2 are lost. From 101 to 0 would
    // be 65435 ahead, more than half the range, so it counts as backwards and not as loss; 0 to
    // 32768 is exactly half and still forward. 0x1FFFF and 0x10000 reduce to 65535 and 0, which
    // are neighbours.
    const LossCase cases[] = {
        {"consecutive", {5, 6, 7, 8}, 0, 0, 0, 0},
        {"one gap", {5, 6, 9, 10}, 2, 1, 0, 0},
        {"wrap without loss", {65534, 65535, 0, 1}, 0, 0, 0, 0},
        {"gap over the wrap", {65534, 1, 2}, 2, 1, 0, 0},
        {"two gaps", {1, 3, 4, 10}, 6, 2, 0, 0},
        {"repeated datagram", {1, 2, 2, 3}, 0, 0, 1, 0},
        {"counter reset", {100, 101, 0, 1}, 0, 0, 0, 1},
        {"widened value keeps 16 bits", {0x1FFFF, 0x10000}, 0, 0, 0, 0},
        {"largest gap still forward", {0, 32768}, 32767, 1, 0, 0},
    };
    for (const LossCase &c : cases) {
        LossCounter l;
        for (uint32_t t : c.triggers)
            l.sample(t);
        // Repeated and backward values count as samples too: 1, 2, 2, 3 makes 4.
        EXPECT_EQ(l.samples(), c.triggers.size()) << c.name;
        EXPECT_EQ(l.lost(), c.lost) << c.name;
        EXPECT_EQ(l.gaps(), c.gaps) << c.name;
        EXPECT_EQ(l.repeated(), c.repeated) << c.name;
        EXPECT_EQ(l.backwards(), c.backwards) << c.name;
        EXPECT_EQ(l.lossy(), c.lost > 0) << c.name;
    }
}

TEST(LossCounter, RemembersWhereLossesHappened)
{
    LossCounter l;
    l.sample(10);
    l.sample(11);
    // Reported between two samples, so the overflow and the gap after it are noted at the same
    // place: 2 samples in, last trigger 11. The step from 11 to 15 loses 12, 13 and 14.
    l.overflow();
    l.sample(15);
    ASSERT_EQ(l.overflowList().size(), 1u);
    EXPECT_EQ(l.overflowList()[0].atSample, 2u);
    EXPECT_EQ(l.overflowList()[0].lastTrigger, 11u);
    ASSERT_EQ(l.gapList().size(), 1u);
    EXPECT_EQ(l.gapList()[0].atSample, 2u);
    EXPECT_EQ(l.gapList()[0].lastTrigger, 11u);
    EXPECT_EQ(l.gapList()[0].nextTrigger, 15u);
    EXPECT_EQ(l.gapList()[0].lost, 3u);
    EXPECT_TRUE(l.lossy());
    EXPECT_EQ(l.summary(), "3 samples, 3 lost in 1 gap, 1 FIFO overflow");

    LossCounter onlyOverflow;
    onlyOverflow.overflow();
    EXPECT_TRUE(onlyOverflow.lossy()); // a loss the counter could not see still counts
}

// A file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string ReadFile(const std::filesystem::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CsvSink, SaysWhatTheRecordingIsThenOneLineASample)
{
    // The process id keeps test programs running at the same time out of each other's file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("recorder_test_" + std::to_string(::getpid()) + ".csv");
    // Given by position, so the order must follow the struct. The upper two bytes of 0x01040000
    // are printed as 1.4, and the extra 250 ms must show up as .250 in the start time.
    RecordingInfo info{
        "127.0.0.9",
        "12345678",
        "00012345",
        0x01040000,
        2500,
        std::chrono::system_clock::time_point(std::chrono::seconds(1798000000)) + 250ms,
        "tester 1.0"};
    Sample s;
    // Values that a wrong type or format would spoil: a negative position, a timestamp above the
    // signed 32-bit range, and 0x00020001, which must come out as the single number 131073. Fields
    // left alone print as 0.
    s.trigger = 65535;
    s.axes[1].status = 0x400;
    s.axes[1].position = -4096;
    s.axes[2].timestamp = 4000000000u;
    s.axes[2].analogue = 0x00020001;
    LossCounter losses;
    losses.sample(65535);
    // From 65535 to 2 the values 0 and 1 are missing, which gives the footer its 2 lost in 1 gap.
    losses.sample(2);
    {
        // The block destroys the sink before the file is read back, so nothing is left in a
        // buffer.
        auto sink = MakeSink("csv", path.string());
        sink->begin(info);
        const Sample two[] = {s, s};
        sink->write(two);
        sink->finish(losses);
    }
    const std::string text = ReadFile(path);
    std::filesystem::remove(path);
    const std::string expectedStart = "# stream recording by tester 1.0\n"
                                      "# device: 127.0.0.9\n"
                                      "# serial: 12345678\n"
                                      "# firmware: 00012345\n"
                                      "# interface version: 1.4\n"
                                      "# trigger period: 2500 us\n"
                                      "# start: 2026-12-23T04:26:40.250Z\n"
                                      "# columns:\n"
                                      "#   trigger: trigger counter (16 bits, wraps)\n";
    // Comparing just the beginning leaves the wording of the further column notes open.
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    // The leading newline makes the match start at the beginning of a line. Searched as one string
    // with the samples and the footer, it also proves that nothing stands between them.
    const std::string header =
        "\ntrigger,status0,position0,timestamp0,analogue0,status1,position1,timestamp1,analogue1,"
        "status2,position2,timestamp2,analogue2\n";
    const std::string line = "65535,0,0,0,0,1024,-4096,0,0,0,0,4000000000,131073\n";
    EXPECT_NE(text.find(header + line + line +
                        "# end: 2 samples, 2 lost in 1 gap, 0 FIFO overflows\n"
                        "# gap: 2 lost after sample 1 (trigger 65535 to 2)\n"),
              std::string::npos)
        << text;
}

TEST(SinkFormats, UnknownFormatsAndUnwritableFilesAreRefused)
{
    EXPECT_THROW(MakeSink("xls", "x.xls"), SinkError);
    EXPECT_NE(FindSinkFormat("csv"), nullptr);
    // Caught by hand because the message is checked too: it has to name the path.
    try {
        MakeSink("csv", "/nonexistent/dir/x.csv");
        ADD_FAILURE() << "opened a file in a missing folder";
    } catch (const SinkError &e) {
        EXPECT_NE(std::string(e.what()).find("cannot write /nonexistent/dir/x.csv"),
                  std::string::npos);
    }
}

// Collects what a recorder writes.
struct CollectingSink : Sink {
    void begin(const RecordingInfo &) override {}
    void write(std::span<const Sample> s) override
    {
        // Copied, because a span does not own the samples it points to.
        samples.insert(samples.end(), s.begin(), s.end());
    }
    void finish(const LossCounter &) override {}
    std::vector<Sample> samples;
};

TEST(Recorder, CountsTheDatagramsTheDeviceDropped)
{
    tavosim::Emulator emu;
    tavosim::Faults faults;
    faults.dropEvery = 7;
    emu.setFaults(faults);
    uint32_t address = 0;
    int32_t handle = 0;
    ASSERT_EQ(TavoGetHostIP(emu.address().c_str(), &address), 0u);
    ASSERT_EQ(TavoOpen(address, &handle, 2000, nullptr, 0), 0u);

    RecordingInfo info;
    ASSERT_EQ(DescribeRecording(handle, emu.address(), &info), 0u);
    EXPECT_EQ(info.device, emu.address());
    EXPECT_FALSE(info.serial.empty());

    CollectingSink sink;
    Recorder recorder(handle, &sink);
    ASSERT_EQ(recorder.open(), 0u);
    std::vector<Sample> seen;
    {
        // The block ends the life of the switch before TavoClose, so it does not outlast the
        // handle it was given.
        StreamSwitch stream(handle);
        const char *what = "";
        ASSERT_EQ(stream.start(1000, &what), 0u) << what;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // A read may bring up to 64 samples, so the loop can end with somewhat more than 300. The
        // deadline stops a silent stream from hanging the test.
        while (seen.size() < 300 && std::chrono::steady_clock::now() < deadline) {
            uint32_t got = 0;
            ASSERT_EQ(recorder.read(64, 500, &got, &seen), 0u);
        }
    }
    TavoClose(handle);
    ASSERT_GE(seen.size(), 300u);
    EXPECT_EQ(sink.samples.size(), seen.size());
    // Every 7th datagram never came: about one in seven counter values is
    // missing, each a gap of its own.
    const LossCounter &l = recorder.losses();
    EXPECT_EQ(l.samples(), seen.size());
    // The mask carries the difference over a wrap: from 65500 to 300 is 336, so 337 counter values
    // were passed. Those not seen must be the lost ones.
    const uint64_t span = ((seen.back().trigger - seen.front().trigger) & 0xFFFF) + 1;
    EXPECT_EQ(l.lost(), span - seen.size());
    // Drops are never next to each other, so every gap is one value wide.
    EXPECT_EQ(l.gaps(), l.lost());
    // Six of seven arrive, so the loss is a sixth of what was received: about 50 for 300 samples.
    // The margin of one covers where the run begins and ends within a group of seven.
    EXPECT_GE(l.lost(), seen.size() / 6 - 1);
    EXPECT_LE(l.lost(), seen.size() / 6 + 1);
    EXPECT_EQ(l.overflows(), 0u);
}

TEST(Recorder, CountsAFifoOverflowWhereItHappened)
{
    tavosim::Emulator emu;
    uint32_t address = 0;
    int32_t handle = 0;
    ASSERT_EQ(TavoGetHostIP(emu.address().c_str(), &address), 0u);
    ASSERT_EQ(TavoOpen(address, &handle, 2000, nullptr, 0), 0u);
    ASSERT_EQ(TavoSetFIFOSize(handle, 2000), 0u); // the smallest FIFO: a few dozen entries

    // With no sink the recorder still counts losses and hands out samples.
    Recorder recorder(handle, nullptr);
    ASSERT_EQ(recorder.open(), 0u);
    StreamSwitch stream(handle);
    const char *what = "";
    ASSERT_EQ(stream.start(500, &what), 0u) << what;
    uint64_t before = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (before < 10 && std::chrono::steady_clock::now() < deadline) {
        uint32_t got = 0;
        // Asks for no more than what is missing from 10, so that exactly 10 samples precede the
        // overflow and its position can be checked exactly.
        ASSERT_EQ(recorder.read(10 - static_cast<uint32_t>(before), 500, &got), 0u);
        before += got;
    }
    ASSERT_EQ(before, 10u);
    // Not reading while the device sends far more than the FIFO holds.
    const uint64_t sent = emu.datagramsSent();
    ASSERT_TRUE(emu.waitForDatagrams(sent + 300, 10s));
    // The trigger stops, so that the entries the FIFO kept are read without
    // a second overflow however slowly this test runs.
    ASSERT_EQ(TavoEnableTimerTrigger(handle, 0), 0u);
    std::vector<Sample> after;
    // With the trigger off nothing new comes in, so the goal of 20 has to stay below what the FIFO
    // kept. The deadline is still the one set before the first loop.
    while (after.size() < 20 && std::chrono::steady_clock::now() < deadline) {
        uint32_t got = 0;
        ASSERT_EQ(recorder.read(64, 500, &got, &after), 0u);
    }
    // Stopped by hand because the switch lives to the end of the test, after the handle is closed.
    stream.stop();
    TavoClose(handle);

    const LossCounter &l = recorder.losses();
    ASSERT_EQ(l.overflows(), 1u);
    // Overflow and first gap both sit right after the 10 samples read before the pause.
    EXPECT_EQ(l.overflowList()[0].atSample, 10u);
    ASSERT_GE(l.gaps(), 1u);
    EXPECT_EQ(l.gapList()[0].atSample, 10u);
    // At least 300 datagrams were sent in the pause and the FIFO kept a few dozen, so 200 leaves
    // room for its exact size.
    EXPECT_GE(l.lost(), 200u);
    EXPECT_TRUE(l.lossy());
}

} // namespace
