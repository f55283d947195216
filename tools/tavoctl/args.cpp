/*
 * Converts command-line text to a whole number within given bounds and throws UsageError for
 * anything else.
 */
#include "args.h"

#include <cerrno>
#include <cstdlib>

namespace tavoctl {

int64_t ParseNumber(const std::string &text, int64_t lo, int64_t hi, const std::string &what)
{
    char *end = nullptr;
    // strtoll leaves errno alone on success, so a stale value would reject good input.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        throw UsageError(what + " must be a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi) + ", not '" + text + "'");
    return v;
}

} // namespace tavoctl
