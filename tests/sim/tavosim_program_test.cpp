// The program tavosim: it says where it listens, serves, and stops on a signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "raw_client.h"
#include "tavosim/net.h"

extern char **environ;

namespace {

using namespace simtest;

class Program {
public:
    // With `talk`, standard input and standard error are pipes of the test
    // (input(), waitLog()); otherwise /dev/null and the test's own.
    explicit Program(std::vector<std::string> args, bool talk = false)
    {
        int out[2], in[2] = {-1, -1}, err[2] = {-1, -1};
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (talk) {
            EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
            EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
            posix_spawn_file_actions_adddup2(&actions, in[0], 0);
            posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        args.insert(args.begin(), TAVOSIM_PROGRAM);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, TAVOSIM_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
        if (talk) {
            ::close(in[0]);
            ::close(err[1]);
            in_ = in[1];
            err_ = err[0];
        }
    }
    ~Program()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        if (in_ >= 0)
            ::close(in_);
        if (err_ >= 0)
            ::close(err_);
    }
    // A line for the program's standard input.
    void input(const std::string &line)
    {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Reads standard error until `what` has appeared in it, within the
    // timeout; true when it did. What was read stays in log().
    bool waitLog(const std::string &what, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (log_.find(what) == std::string::npos) {
            pollfd p{err_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buf[256];
            const ssize_t n = ::read(err_, buf, sizeof buf);
            if (n <= 0)
                return false;
            log_.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    const std::string &log() const { return log_; }
    // Standard output up to the first line end, within the timeout.
    std::string firstLine(std::chrono::milliseconds timeout)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (line.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char c;
            if (::read(out_, &c, 1) != 1)
                break;
            line += c;
        }
        return line;
    }
    // The exit status after `sig`, or -1 if it did not end in time.
    int stop(int sig, std::chrono::milliseconds timeout)
    {
        ::kill(pid_, sig);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    int err_ = -1;
    std::string log_;
};

TEST(TavosimProgram, ListensServesAndStopsOnSignal)
{
    for (int sig : {SIGINT, SIGTERM}) {
        const std::string address = tavosim::UniqueLoopbackAddress();
        Program p({"--address", address, "--firmware", "777"});
        const std::string line = p.firstLine(5s);
        EXPECT_NE(line.find("listening on " + address + ":1050"), std::string::npos) << line;
        RawClient c(address);
        auto f = c.call(1025, {0});
        ASSERT_TRUE(f);
        EXPECT_EQ(tavosim::GetU32(f->payload, 0), 777u);
        EXPECT_EQ(p.stop(sig, 5s), 0) << sig;
    }
}

// Input levels as ReadExtInputLevel reports them: bit n for input n + 1.
uint8_t InputLevels(RawClient &c)
{
    auto f = c.call(955, {0});
    return f && f->payload.size() >= 2 ? f->payload[1] : 0xFF;
}

TEST(TavosimProgram, LogsConnectionsAndFramesAndTakesFaultsAndInputs)
{
    const std::string address = tavosim::UniqueLoopbackAddress();
    Program p({"--address", address, "-v", "--fault", "1025:error=0xC0000001", "--input", "1=1"},
              true); // inputs count from 0
    ASSERT_NE(p.firstLine(5s).find("listening on"), std::string::npos);
    RawClient c(address);
    auto version = c.call(1025, {0});
    ASSERT_TRUE(version);
    EXPECT_EQ(version->code, 0xC0000001u); // the fault given on the command line
    EXPECT_TRUE(p.waitLog("connection 1 from ", 5s)) << p.log();
    EXPECT_TRUE(p.waitLog("client 1: code 1025", 5s)) << p.log();
    EXPECT_EQ(InputLevels(c), 0x02);
    p.input("input 3 1");
    EXPECT_TRUE(p.waitLog("input 3 = 1", 5s)) << p.log();
    EXPECT_EQ(InputLevels(c), 0x0A);
    p.input("input 4 1"); // there is no fifth input
    EXPECT_TRUE(p.waitLog("unknown command 'input 4 1'", 5s)) << p.log();
    EXPECT_EQ(InputLevels(c), 0x0A);
    p.input(
        "error 1 4"); // encoder signal error on axis 1 (X2, channel 2): bit 10 of its status word
    EXPECT_TRUE(p.waitLog("error mask of axis 1 = 4", 5s)) << p.log();
    auto pos = c.call(1281, {2});
    ASSERT_TRUE(pos);
    ASSERT_GE(pos->payload.size(), 2u);
    EXPECT_EQ(tavosim::GetU16(pos->payload, 0) & 0x0F00, 0x0400);
    p.input("quit");
    EXPECT_EQ(c.waitClosed(5s), 0);
    EXPECT_EQ(p.stop(0, 5s), 0);
}

TEST(TavosimProgram, BadOptionExitsWithTwo)
{
    for (const char *value : {"3=incr", "0=incr,sine,1e300"}) {
        Program p({"--axis", value});
        EXPECT_EQ(p.stop(0, 5s), 2) << value;
    }
}

} // namespace
