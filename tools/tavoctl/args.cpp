#include "args.h"

#include <cerrno>
#include <cstdlib>

namespace tavoctl {

bool Args::flag(const std::string& name) {
  for (auto it = words_.begin(); it != words_.end(); ++it) {
    if (*it == name) {
      words_.erase(it);
      return true;
    }
  }
  return false;
}

std::optional<std::string> Args::value(const std::string& name) {
  for (auto it = words_.begin(); it != words_.end(); ++it) {
    if (it->rfind(name + "=", 0) == 0) {
      std::string v = it->substr(name.size() + 1);
      words_.erase(it);
      return v;
    }
    if (*it == name) {
      if (it + 1 == words_.end()) throw UsageError(name + " needs a value");
      std::string v = *(it + 1);
      words_.erase(it, it + 2);
      return v;
    }
  }
  return std::nullopt;
}

int64_t ParseNumber(const std::string& text, int64_t lo, int64_t hi, const std::string& what) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
    throw UsageError(what + " must be a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + text + "'");
  return v;
}

int64_t Args::number(const std::string& name, int64_t lo, int64_t hi, int64_t fallback) {
  const auto v = value(name);
  return v ? ParseNumber(*v, lo, hi, name) : fallback;
}

double Args::real(const std::string& name, double lo, double hi, double fallback) {
  const auto v = value(name);
  if (!v) return fallback;
  char* end = nullptr;
  const double d = std::strtod(v->c_str(), &end);
  if (v->empty() || *end != '\0' || !(d >= lo && d <= hi))
    throw UsageError(name + " must be a number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not '" + *v + "'");
  return d;
}

std::vector<std::string> Args::rest() const {
  for (const auto& w : words_) {
    if (w.size() > 1 && w[0] == '-' && !(w[1] >= '0' && w[1] <= '9'))
      throw UsageError("unknown option '" + w + "'");
  }
  return words_;
}

}  // namespace tavoctl
