// tavoctl io: the digital inputs and outputs and the encoder supply.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <tavolink.h>

#include "commands.h"

namespace tavoctl {

const char* const kIoHelp =
    "Usage: tavoctl [-d DEVICE] io [--out N=LEVEL]...\n"
    "Prints the mode and level of the four inputs and the four outputs\n"
    "(numbered 0 to 3) and the encoder supply of each axis.\n"
    "  --out N=LEVEL   first set output N to LEVEL (0 or 1); may be repeated\n";

namespace {

std::pair<int, uint32_t> OutputSetting(const std::string& text) {
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw UsageError("--out takes N=LEVEL, not '" + text + "'");
  return {static_cast<int>(ParseNumber(text.substr(0, eq), 0, 3, "the output number")),
          static_cast<uint32_t>(ParseNumber(text.substr(eq + 1), 0, 1, "the output level"))};
}

}  // namespace

int RunIo(Device& device, Args& args) {
  std::vector<std::pair<int, uint32_t>> settings;
  while (auto v = args.value("--out")) settings.push_back(OutputSetting(*v));
  if (!args.rest().empty()) throw UsageError("io takes no words besides its options");

  const auto ports = device.ports();
  for (const auto& [n, level] : settings)
    Check(TavoWriteIO(ports[4 + n], level), "setting output " + std::to_string(n));

  std::printf("port      mode  level  %s\n", "config");
  for (int i = 0; i < 8; ++i) {
    const bool output = i >= 4;
    const int n = i % 4;
    int32_t mode = 0, level = 0, a = 0, b = 0;
    const std::string name = std::string(output ? "output " : "input ") + std::to_string(n);
    Check(TavoReadIO(ports[i], &mode, &level), "reading " + name);
    if (output) Check(TavoGetOutputConfig(ports[i], &a, &b), "reading the configuration of " + name);
    else Check(TavoGetInputConfig(ports[i], &a, &b), "reading the configuration of " + name);
    std::printf("%-9s %4d  %5d  %s %d\n", name.c_str(), mode, level,
                output ? "enable" : "termination", b);
  }
  const auto axes = device.axes();
  for (std::size_t i = 0; i < axes.size(); ++i) {
    int32_t active = 0, error = 0;
    Check(TavoGetPowerSupplyStatus(axes[i], &active, &error),
          "reading the encoder supply of axis " + std::to_string(i));
    std::printf("supply %zu  %s%s\n", i, active ? "on" : "off", error ? ", error" : "");
  }
  return 0;
}

}  // namespace tavoctl
