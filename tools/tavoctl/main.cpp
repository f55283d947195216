// tavoctl: works with a measuring display device from the shell.
//
//   tavoctl [-d DEVICE] [--timeout MS] [--json] [--quiet] COMMAND [OPTIONS]
//
// The whole command line is checked before a connection is made, so a
// mistake gives status 2 whether or not a device answers.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "commands.h"

namespace tavoctl {

std::atomic<bool> gStop{false};

namespace {

// What a sleeper waits on; never destroyed, so that a signal that comes while
// the program exits finds it still there.
struct Wake {
    std::mutex mutex;
    std::condition_variable stopped;
};
Wake &TheWake()
{
    static Wake *const wake = new Wake;
    return *wake;
}

} // namespace

bool SleepUnlessStopped(std::chrono::steady_clock::time_point until)
{
    Wake &w = TheWake();
    std::unique_lock<std::mutex> lock(w.mutex);
    return !w.stopped.wait_until(lock, until, [] { return gStop.load(); });
}

void PrintJson(const std::string &document)
{
    std::fputs(document.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

namespace {

const char *const kFooter =
    "Indices of axes, inputs and outputs count from 0 (device channel = index + 1).\n"
    "Exit status: 0 done, 1 the device, the library or a file failed, 2 a mistake\n"
    "on the command line, 3 stream lost samples, 130 stopped by Ctrl-C or SIGTERM.\n"
    "COMMAND --help tells about a command.";

// SIGINT and SIGTERM are blocked in every thread (the library's threads
// inherit the mask) and taken by one thread with sigwait, so no handler
// interrupts anything: the first sets gStop and wakes the sleepers, a second
// ends at once, for a command that is waiting in a call.
void WatchStopSignals(sigset_t signals)
{
    for (int got = 0;;) {
        if (sigwait(&signals, &got) != 0)
            return;
        if (gStop.load())
            _exit(kInterrupted);
        Wake &w = TheWake();
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            gStop = true;
        }
        w.stopped.notify_all();
    }
}

void StartStopWatcher()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        std::thread(WatchStopSignals, signals).detach();
    } catch (const std::system_error &) {
        // Without the watcher the signals end tavoctl as they would any program.
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}

int Main(int argc, char **argv)
{
    CLI::App app("Works with a measuring display device over the network.", "tavoctl");
    Global g;
    app.set_version_flag("--version", "tavoctl " TAVOCTL_VERSION);
    app.set_help_all_flag("--help-all", "the help of tavoctl and of every command");
    app.add_option("-d,--device", g.device, "host name or address of the device")
        ->type_name("DEVICE")
        ->capture_default_str();
    app.add_option("--timeout", g.timeoutMs,
                   "time-out of the connection and of every exchange, 100 to 600000 ms")
        ->type_name("MS")
        ->check(CLI::Range(100, 600000).description(""))
        ->capture_default_str();
    app.add_flag("--json", g.json, "print JSON (info, connections, position, io, lcd)");
    app.add_flag("-q,--quiet", g.quiet, "no progress and no totals on standard error");
    app.require_subcommand(1);
    app.fallthrough();
    app.footer(kFooter);

    std::vector<std::unique_ptr<Command>> commands;
    for (auto make :
         {MakeInfo, MakeConnections, MakePosition, MakeStream, MakeLcd, MakeKey, MakeReset, MakeIo})
        commands.push_back(make());
    std::vector<CLI::App *> subs;
    for (auto &c : commands)
        subs.push_back(c->add(app)->fallthrough());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        if (e.get_exit_code() == 0)
            return app.exit(e); // --help, --version
        // A word where the command should be is no command tavoctl knows.
        const auto stray = app.remaining();
        if (app.get_subcommands().empty() && !stray.empty() && !stray[0].starts_with("-"))
            throw UsageError("unknown command '" + stray[0] + "'");
        throw UsageError(e.what());
    }
    Command *chosen = nullptr;
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (app.got_subcommand(subs[i]))
            chosen = commands[i].get();
    if (chosen == nullptr)
        throw UsageError("no command given");
    if (g.json && !chosen->takesJson())
        throw UsageError("--json is for info, connections, position, io and lcd");
    chosen->check(g);

    Device device(g.device, g.timeoutMs);
    if (gStop)
        return kInterrupted;
    const int status = chosen->run(device, g);
    return gStop ? kInterrupted : status;
}

} // namespace
} // namespace tavoctl

int main(int argc, char **argv)
{
    tavoctl::StartStopWatcher();
    try {
        return tavoctl::Main(argc, argv);
    } catch (const tavoctl::UsageError &e) {
        std::fprintf(stderr, "tavoctl: %s\nRun 'tavoctl --help' for the commands and options.\n",
                     e.what());
        return tavoctl::kUsage;
    } catch (const tavoctl::Failure &e) {
        std::fprintf(stderr, "tavoctl: %s\n", e.what());
        return tavoctl::gStop ? tavoctl::kInterrupted : tavoctl::kFailed;
    }
}
