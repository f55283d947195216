// The arguments of one tavoctl command: options in the forms "--name VALUE"
// and "--name=VALUE", flags, and the words that are left.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavoctl {

// A mistake on the command line; main prints it with a pointer to --help.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}

  // Removes "--name" and returns true if it is there.
  bool flag(const std::string& name);
  // Removes "--name VALUE" or "--name=VALUE" and returns the value.
  std::optional<std::string> value(const std::string& name);
  // The value of --name as a whole number in [lo, hi], or fallback.
  int64_t number(const std::string& name, int64_t lo, int64_t hi, int64_t fallback);
  // The value of --name as a real number in [lo, hi], or fallback.
  double real(const std::string& name, double lo, double hi, double fallback);
  // The remaining words; an option that nobody took is an error.
  std::vector<std::string> rest() const;

 private:
  std::vector<std::string> words_;
};

// A whole number in [lo, hi] (decimal or 0x hex); `what` names it in the error.
int64_t ParseNumber(const std::string& text, int64_t lo, int64_t hi, const std::string& what);

}  // namespace tavoctl
