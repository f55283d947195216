/*
 * Runs the emulator as a child process on its own loopback address, and chooses and sets the cores
 * that client and device run on. The constructor builds the command line, spawns it, then probes
 * port 1050 until a connection succeeds, so a constructed object has a listening device. The
 * destructor uses the stored pid to end and reap the child. The core helpers all start from the
 * affinity mask of the caller.
 */
#include "device_process.h"

#include "support.h"

#include "tavosim/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace tavobench {

namespace {

bool Accepts(uint32_t address)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(1050);
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

} // namespace

DeviceProcess::DeviceProcess(int maxClients, int core)
{
    const std::string text = tavosim::UniqueLoopbackAddress();
    address_ = tavosim::ParseIPv4(text);
    std::vector<std::string> args;
    // With core 3 the command becomes `taskset -c 3 <emulator> --address ...`. taskset replaces
    // itself with the emulator, so the spawned pid is the emulator's and SIGTERM reaches it
    // directly.
    if (core >= 0)
        args = {"taskset", "-c", std::to_string(core)};
    args.insert(args.end(), {TAVOBENCH_TAVOSIM, "--address", text, "--max-clients",
                             std::to_string(maxClients)});
    // These pointers refer into the strings of args, so args must not change from here until the
    // spawn. The list must end with a null pointer.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its banner and log lines would mix with the benchmark's progress.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r =
        core >= 0 ? posix_spawnp(&pid, "taskset", &actions, nullptr, argv.data(), environ)
                  : posix_spawn(&pid, TAVOBENCH_TAVOSIM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn functions return the error number instead of setting errno.
    if (r != 0)
        Fail("cannot start " + args[0] + ": " + std::strerror(r),
             "build the emulator (tavosim) and install util-linux for taskset");
    pid_ = pid;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!Accepts(address_)) {
        int status = 0;
        // WNOHANG makes this a poll. Once it returns the pid, the child is reaped and the number
        // may be reused, so pid_ is cleared to keep the destructor from signalling a stranger.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            Fail("tavosim ended before it listened on " + text, "run it by hand to see why");
        }
        if (Clock::now() > deadline)
            Fail("tavosim does not listen on " + text + " within 10 s",
                 "run it by hand to see why");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

DeviceProcess::~DeviceProcess()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

void PinThread(int core)
{
    if (core < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

namespace {

std::vector<int> AllowedCores()
{
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cores;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            cores.push_back(i);
    return cores;
}

} // namespace

int UsableCores()
{
    const size_t n = AllowedCores().size();
    return n > 0 ? static_cast<int>(n) : 1;
}

// With cores 0 to 7 allowed, the client gets 3 and the device 7; with just two, each gets one. The
// two indexes always differ.
void PickCores(int *client, int *device)
{
    *client = *device = -1;
    const std::vector<int> cores = AllowedCores();
    if (cores.size() < 2)
        return;
    *client = cores[cores.size() / 2 - 1];
    *device = cores.back();
}

} // namespace tavobench
