// The command line of the program tavosim.
#pragma once

#include <string>
#include <vector>

#include "tavosim/config.h"
#include "tavosim/faults.h"

namespace tavosim {

struct CliOptions {
    std::string address = "127.0.0.1";
    DeviceConfig config;
    Faults faults;
    std::vector<std::pair<int, bool>> inputs; // initial input levels
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Parses argv; throws std::invalid_argument with a message that names the
// option and says what it takes.
CliOptions ParseCommandLine(const std::vector<std::string> &args);
std::string UsageText();

} // namespace tavosim
