// tavoctl position.
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <tavolink.h>

#include "commands.h"

namespace tavoctl {

const char* const kPositionHelp =
    "Usage: tavoctl [-d DEVICE] position [--axis N] [--watch [--interval MS] [--count N]]\n"
    "Prints the position of each axis (or of axis N: 0, 1 or 2) in device units,\n"
    "with the count (4096 counts make one unit) and the axis status word.\n"
    "  --axis N        only axis N\n"
    "  --watch         read again and again, one line each time, until Ctrl-C\n"
    "  --interval MS   time between readings with --watch (default 200)\n"
    "  --count N       stop after N readings with --watch\n";

namespace {

std::string Reading(int32_t axis, std::size_t index) {
  uint16_t status = 0;
  int64_t counts = 0;
  double units = 0.0;
  Check(TavoGetPosition(axis, &status, &counts), "reading the position of axis " + std::to_string(index));
  Check(TavoIncrPosToDouble(counts, &units), "converting the position of axis " + std::to_string(index));
  char line[96];
  std::snprintf(line, sizeof line, "axis %zu: %12.4f (%lld counts, status 0x%04x)", index, units,
                static_cast<long long>(counts), status);
  return line;
}

}  // namespace

int RunPosition(Device& device, Args& args) {
  const int64_t only = args.number("--axis", 0, 2, -1);
  const bool watch = args.flag("--watch");
  const auto interval = std::chrono::milliseconds(args.number("--interval", 10, 3600000, 200));
  const int64_t count = args.number("--count", 1, INT64_MAX, watch ? INT64_MAX : 1);
  if (!args.rest().empty()) throw UsageError("position takes no words besides its options");

  const auto axes = device.axes();
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < axes.size(); ++i)
    if (only < 0 || static_cast<std::size_t>(only) == i) chosen.push_back(i);

  auto next = std::chrono::steady_clock::now();
  for (int64_t n = 0; n < count && !gStop; ++n) {
    if (n > 0) {
      next += interval;
      std::this_thread::sleep_until(next);
    }
    std::string line;
    for (std::size_t i : chosen) {
      if (!line.empty()) line += watch ? "   " : "\n";
      line += Reading(axes[i], i);
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace tavoctl
