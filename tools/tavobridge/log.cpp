#include "log.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

namespace tavobridge {

namespace {
std::atomic<int> g_threshold{static_cast<int>(Priority::Info)};
std::mutex g_mutex;
} // namespace

void SetLogThreshold(Priority threshold)
{
    g_threshold = static_cast<int>(threshold);
}

void Log(Priority priority, const std::string &text)
{
    if (static_cast<int>(priority) > g_threshold)
        return;
    // A message with line breaks becomes several lines, each with its prefix,
    // so that journald keeps the priority of every line.
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out += '<' + std::to_string(static_cast<int>(priority)) + '>' +
               text.substr(start, end - start) + '\n';
        start = end + 1;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    const char *p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace tavobridge
