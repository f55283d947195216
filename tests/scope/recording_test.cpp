// tavoscope's recordings, made by the program against the emulator and
// read back with h5py (check_recording.py): a 10 kHz recording holds every
// sample the library delivered, in order, with its attributes; dropped
// datagrams are exactly its loss events; a recording killed midway opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tavo_recorder/loss_counter.h"
#include "tavo_recorder/sink.h"
#include "tavosim/emulator.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A child process whose output goes to files; killed if still running at
// the end of the test.
class Child {
public:
    Child(const std::vector<std::string> &argv, const fs::path &dir)
        : out_(dir / "out.txt"), err_(dir / "err.txt")
    {
        pid_ = fork();
        if (pid_ == 0) {
            const int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            std::vector<char *> args;
            for (const auto &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~Child()
    {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status, or -1 when it did not end before the deadline.
    int Wait(std::chrono::milliseconds deadline)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                done_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    void Kill()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        done_ = true;
    }
    std::string Out() const { return Read(out_); }
    std::string Err() const { return Read(err_); }

private:
    static std::string Read(const fs::path &p)
    {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    pid_t pid_ = -1;
    bool done_ = false;
    fs::path out_, err_;
};

struct Check {
    int status;
    std::string out;
};

Check RunChecker(const std::vector<std::string> &args, const fs::path &dir)
{
    std::vector<std::string> argv{"/usr/bin/python3", CHECK_RECORDING_PY};
    argv.insert(argv.end(), args.begin(), args.end());
    Child c(argv, dir / "checker");
    const int status = c.Wait(60s);
    return {status, c.Out() + c.Err()};
}

class Recording : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("scope_recording_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "checker");
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(dir_);
    }
    std::vector<std::string> Scope(const tavosim::Emulator &emu,
                                   const std::vector<std::string> &more)
    {
        std::vector<std::string> argv{TAVOSCOPE_PATH, "-d",       emu.address(), "--rate",
                                      "10000",        "--record", File()};
        argv.insert(argv.end(), more.begin(), more.end());
        return argv;
    }
    std::string File() const { return (dir_ / "rec.h5").string(); }
    fs::path dir_;
};

// "tavoscope: recorded A: N samples, K loss events -> FILE"
bool Summary(const std::string &out, long &samples, long &events)
{
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"(recorded \S+: (\d+) samples, (\d+) loss events)")))
        return false;
    samples = std::stol(m[1]);
    events = std::stol(m[2]);
    return true;
}

} // namespace

TEST_F(Recording, TenKilohertzRecordingHoldsEveryDeliveredSampleInOrder)
{
    tavosim::Emulator emu;
    Child scope(Scope(emu, {"--duration", "3"}), dir_);
    ASSERT_EQ(scope.Wait(30s), 0) << scope.Err();
    long samples = 0, events = 0;
    ASSERT_TRUE(Summary(scope.Out(), samples, events)) << scope.Out() << scope.Err();
    EXPECT_GT(samples, 10000) << "3 s at 10 kHz";
    const Check c =
        RunChecker({"check", File(), "--samples", std::to_string(samples), "--loss-events",
                    std::to_string(events), "--address", emu.address(), "--period-us", "100"},
                   dir_);
    EXPECT_EQ(c.status, 0) << c.out;
}

TEST_F(Recording, DroppedDatagramsAreExactlyTheLossEvents)
{
    tavosim::Faults faults;
    faults.dropEvery = 20;
    tavosim::Emulator emu;
    emu.setFaults(faults);
    Child scope(Scope(emu, {"--duration", "1.5"}), dir_);
    ASSERT_EQ(scope.Wait(30s), 0) << scope.Err();
    long samples = 0, events = 0;
    ASSERT_TRUE(Summary(scope.Out(), samples, events)) << scope.Out() << scope.Err();
    EXPECT_GE(events, samples / 20 - 1);
    const Check c = RunChecker({"check", File(), "--samples", std::to_string(samples),
                                "--loss-events", std::to_string(events), "--drop-every", "20"},
                               dir_);
    EXPECT_EQ(c.status, 0) << c.out;
}

TEST_F(Recording, KilledMidwayTheFileOpensWithTheFlushedSamples)
{
    tavosim::Emulator emu;
    Child scope(Scope(emu, {}), dir_);
    // Read while it grows, as a reader in SWMR mode does.
    const Check seen = RunChecker({"wait", File(), "--rows", "5000", "--timeout", "20"}, dir_);
    ASSERT_EQ(seen.status, 0) << seen.out << scope.Err();
    scope.Kill();
    const Check c = RunChecker(
        {"check", File(), "--swmr", "--at-least", std::to_string(std::stol(seen.out))}, dir_);
    EXPECT_EQ(c.status, 0) << c.out;
}

// The sink that tavoctl stream --format hdf5 uses writes the same layout:
// gaps become loss events as they come, an overflow reported at the end
// marks the event where it happened, the totals land in the attributes.
TEST_F(Recording, TheSinkOfTavoctlWritesTheSameFile)
{
    tavo::recorder::RecordingInfo info;
    info.device = "127.0.0.9";
    info.serial = "12345678";
    info.triggerPeriod = 100;
    info.start = std::chrono::system_clock::now();
    info.writer = "test";
    auto sink = tavo::recorder::MakeSink("hdf5", File());
    sink->begin(info);
    tavo::recorder::LossCounter losses;
    std::vector<tavo::recorder::Sample> batch;
    std::size_t overflowAt = 0;
    for (uint32_t i = 0; i < 30000; ++i) {
        if (i % 1000 == 999)
            continue; // a gap every 1000
        tavo::recorder::Sample s;
        s.trigger = (65000 + i) & 0xFFFF; // wraps once
        s.axes[0].timestamp = 100 * i;
        s.axes[1].position = -int64_t{i} * 7;
        batch.push_back(s);
        losses.sample(s.trigger);
        if (i == 5000) { // reported after this sample, where there is no gap
            losses.overflow();
            overflowAt = batch.size();
        }
    }
    sink->write(batch);
    sink->finish(losses);
    const Check c = RunChecker({"check", File(), "--samples", std::to_string(batch.size()),
                                "--loss-events", "30", // 29 gaps and the overflow
                                "--address", "127.0.0.9", "--period-us", "100", "--overflow-at",
                                std::to_string(overflowAt), "--totals", losses.summary()},
                               dir_);
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_THROW(tavo::recorder::MakeSink("hdf5", (dir_ / "no" / "such" / "folder.h5").string())
                     ->begin(info),
                 tavo::recorder::SinkError);
}

// tavoctl stream --format hdf5 writes through the same sink: exactly the
// samples asked for, and the dropped datagrams as loss events.
TEST_F(Recording, TavoctlStreamWritesHdf5)
{
    tavosim::Faults faults;
    faults.dropEvery = 50;
    tavosim::Emulator emu;
    emu.setFaults(faults);
    Child ctl({TAVOCTL_PATH, "-d", emu.address(), "stream", "--rate", "10000", "--count", "5000",
               "--format", "hdf5", "--output", File()},
              dir_);
    const int status = ctl.Wait(30s);
    ASSERT_TRUE(status == 0 || status == 3) << ctl.Err(); // 3: it reports that samples were lost
    const Check c = RunChecker({"check", File(), "--samples", "5000", "--drop-every", "50",
                                "--address", emu.address(), "--period-us", "100"},
                               dir_);
    EXPECT_EQ(c.status, 0) << c.out;
}
