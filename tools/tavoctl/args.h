// Command-line mistakes that CLI11 cannot see by itself.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavoctl {

// A mistake on the command line; main prints it with a pointer to --help
// and exits with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A whole number in [lo, hi] (decimal or 0x hex); `what` names it in the error.
int64_t ParseNumber(const std::string &text, int64_t lo, int64_t hi, const std::string &what);

} // namespace tavoctl
