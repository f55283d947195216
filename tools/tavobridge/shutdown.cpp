#include "shutdown.h"

#include <condition_variable>
#include <mutex>

namespace tavobridge {

namespace {
std::mutex g_mutex;
std::condition_variable g_changed;
bool g_stop = false;
int g_status = kExitOk;
} // namespace

void RequestStop(int status)
{
    // Notified under the lock: once main() sees the stop it may end the
    // process, and the condition variable must not be in use by then.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_stop)
        return;
    g_stop = true;
    g_status = status;
    g_changed.notify_all();
}

bool StopRequested()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_stop;
}

int StopStatus()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_status;
}

bool WaitForStop(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_changed.wait_for(lock, timeout, [] { return g_stop; });
}

} // namespace tavobridge
