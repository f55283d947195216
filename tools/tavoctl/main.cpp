// tavoctl: works with a measuring display device from the shell.
//
//   tavoctl [-d DEVICE] [--timeout MS] COMMAND [OPTIONS]
//
// Exit status: 0 done, 1 the device or the library failed, 2 a mistake on
// the command line, 130 stopped by Ctrl-C.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "device.h"
#include "keys.h"

namespace tavoctl {

std::atomic<bool> gStop{false};

namespace {

const Command kCommands[] = {
    {"info", "versions, serial number, MAC, network, axes and connections", kInfoHelp, RunInfo},
    {"position", "positions of the axes, once or watched", kPositionHelp, RunPosition},
    {"stream", "samples of the soft-realtime stream into a CSV file", kStreamHelp, RunStream},
    {"lcd", "what the LCD shows, as text", kLcdHelp, RunLcd},
    {"key", "press keys of the keypad", kKeyHelp, RunKey},
    {"reset", "restart the device", kResetHelp, RunReset},
    {"io", "digital inputs and outputs, encoder supply", kIoHelp, RunIo},
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "Usage: tavoctl [-d DEVICE] [--timeout MS] COMMAND [OPTIONS]\n"
               "Works with a measuring display device over the network.\n\n"
               "  -d, --device DEVICE  host name or address of the device (default 127.0.0.1)\n"
               "  --timeout MS         time-out of the connection attempt (default 3000)\n"
               "  -h, --help           this text; COMMAND --help tells about a command\n"
               "  --version            the version of tavoctl\n\n"
               "Commands:\n");
  for (const Command& c : kCommands) std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
}

void PrintCommandHelp(const Command& c) {
  std::fputs(c.help, stdout);
  if (c.run == RunKey) std::fputs(KeyNamesHelp().c_str(), stdout);
}

void OnSignal(int) { gStop = true; }

int Main(std::vector<std::string> words) {
  std::string host = "127.0.0.1";
  int32_t timeoutMs = 0;
  std::size_t at = 0;
  // Global options stand before the command.
  for (; at < words.size() && words[at].size() > 1 && words[at][0] == '-'; ++at) {
    const std::string& w = words[at];
    if (w == "-h" || w == "--help") {
      PrintUsage(stdout);
      return 0;
    }
    if (w == "--version") {
      std::printf("tavoctl %s\n", TAVOCTL_VERSION);
      return 0;
    }
    if (w.find('=') == std::string::npos && at + 1 >= words.size())
      throw UsageError(w + " needs a value");
    Args global({w, at + 1 < words.size() ? words[at + 1] : std::string()});
    if (w == "-d" || w == "--device" || w.rfind("--device=", 0) == 0) {
      host = *global.value(w.rfind("--device=", 0) == 0 ? "--device" : w);
    } else if (w == "--timeout" || w.rfind("--timeout=", 0) == 0) {
      timeoutMs = static_cast<int32_t>(global.number("--timeout", 100, 600000, 0));
    } else {
      throw UsageError("unknown option '" + w + "'");
    }
    if (w.find('=') == std::string::npos) ++at;  // the option's value
  }
  if (at >= words.size()) throw UsageError("no command given");
  const std::string name = words[at];
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    Args args(std::vector<std::string>(words.begin() + static_cast<long>(at) + 1, words.end()));
    if (args.flag("--help") || args.flag("-h")) {
      PrintCommandHelp(c);
      return 0;
    }
    Device device(host, timeoutMs);
    return c.run(device, args);
  }
  throw UsageError("unknown command '" + name + "'");
}

}  // namespace
}  // namespace tavoctl

int main(int argc, char** argv) {
  std::signal(SIGINT, tavoctl::OnSignal);
  std::signal(SIGTERM, tavoctl::OnSignal);
  try {
    return tavoctl::Main(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const tavoctl::UsageError& e) {
    std::fprintf(stderr, "tavoctl: %s\nRun 'tavoctl --help' for the commands and options.\n", e.what());
    return 2;
  } catch (const tavoctl::Failure& e) {
    std::fprintf(stderr, "tavoctl: %s\n", e.what());
    return 1;
  }
}
