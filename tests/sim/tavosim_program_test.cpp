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

extern char** environ;

namespace {

using namespace simtest;

class Program {
 public:
  explicit Program(std::vector<std::string> args) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    args.insert(args.begin(), TAVOSIM_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, TAVOSIM_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }
  // Standard output up to the first line end, within the timeout.
  std::string firstLine(std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (line.find('\n') == std::string::npos) {
      pollfd p{out_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char c;
      if (::read(out_, &c, 1) != 1) break;
      line += c;
    }
    return line;
  }
  // The exit status after `sig`, or -1 if it did not end in time.
  int stop(int sig, std::chrono::milliseconds timeout) {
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
};

TEST(TavosimProgram, ListensServesAndStopsOnSignal) {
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

TEST(TavosimProgram, BadOptionExitsWithTwo) {
  Program p({"--axis", "9=incr"});
  EXPECT_EQ(p.stop(0, 5s), 2);
}

}  // namespace
