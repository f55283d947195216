// tavosim: the device emulator as a program.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "cli_options.h"
#include "tavosim/emulator.h"

namespace {

// Runs the emulator until a stop signal or a "quit" line arrives. main parses the options, blocks
// the signals, builds and configures the emulator, and then waits in one poll loop on the signal
// descriptor and standard input. Input is cut into lines, and Command turns each into a change of
// the device or a message on standard error. The end of standard input ends only the commands, not
// the emulator.
const char *TypeName(tavosim::AxisInterface i)
{
    switch (i) {
    case tavosim::AxisInterface::Incremental:
        return "incr";
    case tavosim::AxisInterface::Venor21:
        return "venor21";
    case tavosim::AxisInterface::Venor22:
        return "venor22";
    case tavosim::AxisInterface::Absent:
        return "none";
    }
    return "?";
}

// One line of standard input; false to stop.
bool Command(tavosim::Emulator &emu, const std::string &line)
{
    std::istringstream in(line);
    std::string word;
    // A blank line is passed over without a message.
    if (!(in >> word))
        return true;
    if (word == "quit")
        return false;
    int n = 0, v = 0;
    // Catches anything after the two numbers, so "input 1 1 x" is refused just as "input 1" is.
    std::string extra;
    // Inputs and axes count from 0, as in the library.
    const bool two = static_cast<bool>(in >> n >> v) && !(in >> extra);
    if (word == "input" && two && n >= 0 && n <= 3 && (v == 0 || v == 1)) {
        emu.setInputLevel(n, v == 1);
        std::cerr << "tavosim: input " << n << " = " << v << "\n";
    } else if (word == "error" && two && n >= 0 && n <= 2 && v >= 0 && v <= 15) {
        // Replaces the whole mask instead of adding bits, so "error 1 0" clears the errors of axis
        // 1.
        emu.withModel(
            [&](tavosim::DeviceModel &m) { m.state.axes[n].errorMask = static_cast<uint8_t>(v); });
        std::cerr << "tavosim: error mask of axis " << n << " = " << v << "\n";
    } else {
        std::cerr << "tavosim: unknown command '" << line
                  << "' (input P LEVEL with P 0-3, error N MASK with N 0-2, quit)\n";
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    tavosim::CliOptions options;
    try {
        options = tavosim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument &e) {
        std::cerr << e.what() << "\n";
        // A bad command line ends with 2, an emulator that could not be started with 1.
        return 2;
    }
    if (options.help) {
        std::cout << tavosim::UsageText();
        return 0;
    }
    if (options.version) {
        std::cout << "tavosim " << TAVOSIM_VERSION << "\n";
        return 0;
    }
    // Signals are taken from a signalfd, so every thread has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before the Emulator is built, because a new thread inherits the mask of its
    // creator. In a thread that left SIGTERM unblocked, the signal would end the process by its
    // default action instead of waiting for sigfd.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a closed connection then fails with an error instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    const int sigfd = signalfd(-1, &stopSignals, SFD_CLOEXEC);

    std::unique_ptr<tavosim::Emulator> emu;
    try {
        emu = std::make_unique<tavosim::Emulator>(options.config, options.address);
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    emu->device().setLogLimit(0); // the program keeps no frame log; -v prints frames instead
    emu->setFaults(options.faults);
    for (auto [port, level] : options.inputs)
        emu->setInputLevel(port, level);
    emu->setLog([](const std::string &line) { std::cerr << "tavosim: " << line << "\n"; },
                options.verbose);
    const auto &axes = options.config.axes;
    // The top byte is the major and the next byte the minor number: 0x01050000 prints as 1.5.
    const uint32_t iv = options.config.interfaceVersion;
    std::printf("tavosim: listening on %s:1050 (firmware %u, interface %u.%u, axes %s/%s/%s)\n",
                emu->address().c_str(), options.config.firmware, iv >> 24, iv >> 16 & 0xFF,
                TypeName(axes[0].interface), TypeName(axes[1].interface),
                TypeName(axes[2].interface));
    // Output to a pipe is buffered in full, so without the flush a waiting program would not see
    // the line.
    std::fflush(stdout);

    bool stdinOpen = true;
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{sigfd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Once input has ended only sigfd is polled; a descriptor at its end would stay ready and
        // keep the loop spinning. An interrupted poll is repeated.
        if (::poll(fds, stdinOpen ? 2 : 1, -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (stdinOpen && fds[1].revents) {
            char buf[512];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                stdinOpen = false; // no more commands; keep serving until a signal
                continue;
            }
            pending.append(buf, static_cast<std::size_t>(n));
            bool quit = false;
            // One read may bring several lines or part of one; the rest waits in pending for its
            // newline. After "quit" the remaining lines are removed but not carried out.
            for (std::size_t at; (at = pending.find('\n')) != std::string::npos;) {
                quit = quit || !Command(*emu, pending.substr(0, at));
                pending.erase(0, at + 1);
            }
            if (quit)
                break;
        }
    }
    std::cerr << "tavosim: stopping\n";
    emu.reset();
    ::close(sigfd);
    return 0;
}
