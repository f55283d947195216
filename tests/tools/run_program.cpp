/*
 * Starts a child with its two output streams on pipes, polls both pipes into one result until they
 * close or time runs out, then collects the child's status. The reading loop also looks for the
 * text that triggers SIGINT, so the signal can go out only while output is still being read. One
 * deadline covers reading and waiting, and a child still running when it passes is killed.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Reads what is there; false once the pipe is closed.
bool Drain(int fd, std::string &into)
{
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }
    // Zero is end of file and ends the reading; an interrupted read counts as still open, so the
    // caller polls again.
    return n < 0 && errno == EINTR;
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string> &argv, std::chrono::milliseconds deadline,
                      const std::string &interruptWhen)
{
    ProgramRun run;
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    // The parent must give up its write ends, or the pipes never report end of file and the loop
    // below runs to the deadline.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return run;
    }

    const auto end = Clock::now() + deadline;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    bool open[2] = {true, true};
    bool interrupted = false;
    while ((open[0] || open[1]) && Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // poll skips a negative descriptor, so a closed pipe cannot wake it again and again.
        for (int i = 0; i < 2; ++i)
            fds[i].fd = open[i] ? (i == 0 ? out[0] : err[0]) : -1;
        // The cast rounds down: with 0.4 ms left it gives 0, and the added 1 keeps poll from
        // spinning.
        if (::poll(fds, 2, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i)
            if (open[i] && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                open[i] = Drain(fds[i].fd, i == 0 ? run.out : run.err);
        // Searching all the text so far finds a match that was split across two reads.
        if (!interrupted && !interruptWhen.empty() &&
            (run.out.find(interruptWhen) != std::string::npos ||
             run.err.find(interruptWhen) != std::string::npos)) {
            ::kill(pid, SIGINT);
            interrupted = true;
        }
    }
    ::close(out[0]);
    ::close(err[0]);

    int status = 0;
    pid_t done = 0;
    // A child may close its streams before it exits, so its end is awaited separately, in 5 ms
    // steps.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < end)
        ::poll(nullptr, 0, 5);
    if (done != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return run;
    }
    run.finished = true;
    // A child ended by a signal counts as finished but keeps exitStatus at -1.
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    return run;
}
