// The commands of tavoctl. Each adds its subcommand and options to the
// command line, checks what the parser cannot (before any connection is
// made), and runs on the open device: it prints its results on standard
// output and returns the exit status. A library failure is thrown as
// Failure, a command-line mistake as UsageError.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "args.h"
#include "device.h"

namespace tavoctl {

// The exit statuses, as the README and --help list them.
enum Status : int {
    kDone = 0,
    kFailed = 1,       // the device, the library or a file failed
    kUsage = 2,        // a mistake on the command line
    kSamplesLost = 3,  // stream: samples were lost (the recording is complete otherwise)
    kInterrupted = 130 // Ctrl-C (SIGINT) or SIGTERM
};

// Options before or after the command.
struct Global {
    std::string device = "127.0.0.1";
    int32_t timeoutMs = 3000;
    bool json = false;
    bool quiet = false;
};

class Command {
public:
    virtual ~Command() = default;
    virtual CLI::App *add(CLI::App &app) = 0;
    virtual bool takesJson() const { return false; } // --json is available
    virtual void check(const Global &) {}
    virtual int run(Device &device, const Global &global) = 0;
};

std::unique_ptr<Command> MakeInfo();
std::unique_ptr<Command> MakeConnections();
std::unique_ptr<Command> MakeReset();
std::unique_ptr<Command> MakePosition();
std::unique_ptr<Command> MakeStream();
std::unique_ptr<Command> MakeLcd();
std::unique_ptr<Command> MakeKey();
std::unique_ptr<Command> MakeIo();

// Set by SIGINT/SIGTERM; watching and streaming commands stop when it is set.
extern std::atomic<bool> gStop;
// Sleeps until `until` or until gStop is set; false if it was set.
bool SleepUnlessStopped(std::chrono::steady_clock::time_point until);

// Prints one JSON document: indented, or on one line (for --watch).
void PrintJson(const std::string &document);

} // namespace tavoctl
