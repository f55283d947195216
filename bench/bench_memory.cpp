// Memory: heap bytes per open connection outside its FIFO, in normal and in
// soft-realtime mode, and the peak of a packaged read (freed after the
// call). Every allocation of the process is counted, so the emulator runs
// in a child process.
#include "support.h"

#include "tavolink.h"
#include "tavosim/emulator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tavobench;

namespace {

std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void *Allocate(size_t size)
{
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
        const int64_t now = g_live += static_cast<int64_t>(malloc_usable_size(p));
        int64_t peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}

void Release(void *p)
{
    if (p == nullptr)
        return;
    g_live -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

void ResetPeak()
{
    g_peak = g_live.load();
}

// The emulator in a child process: its address comes back through a pipe,
// and it ends when the parent closes the other pipe.
struct ChildEmulator {
    pid_t pid = -1;
    uint32_t address = 0;
    int keepAlive = -1;

    ChildEmulator()
    {
        int addressPipe[2], alivePipe[2];
        if (pipe(addressPipe) != 0 || pipe(alivePipe) != 0)
            Fail("cannot create pipes for the emulator process", "check the process limits");
        pid = fork();
        if (pid == 0) {
            close(addressPipe[0]);
            close(alivePipe[1]);
            {
                tavosim::DeviceConfig config;
                config.maxClients = 40;
                tavosim::Emulator emu(config);
                const uint32_t a = emu.addressHostOrder();
                if (write(addressPipe[1], &a, sizeof a) != sizeof a)
                    _exit(1);
                char c;
                while (read(alivePipe[0], &c, 1) > 0) {
                }
            }
            _exit(0);
        }
        close(addressPipe[1]);
        close(alivePipe[0]);
        keepAlive = alivePipe[1];
        if (read(addressPipe[0], &address, sizeof address) != sizeof address)
            Fail("the emulator process did not start", "run bench_memory again; see its messages");
        close(addressPipe[0]);
    }
    ~ChildEmulator()
    {
        close(keepAlive);
        waitpid(pid, nullptr, 0);
    }
};

} // namespace

void *operator new(size_t size)
{
    if (void *p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void *operator new[](size_t size)
{
    return operator new(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    return Allocate(size);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
    return Allocate(size);
}
void operator delete(void *p) noexcept
{
    Release(p);
}
void operator delete[](void *p) noexcept
{
    Release(p);
}
void operator delete(void *p, size_t) noexcept
{
    Release(p);
}
void operator delete[](void *p, size_t) noexcept
{
    Release(p);
}

int main(int argc, char **argv)
{
    Report report("bench_memory", argc, argv);
    ChildEmulator emu;
    const int count = report.Pick(16, 4);
    report.Progress("opening " + std::to_string(count) + " connections");

    // A first connection sets up the handle table, which lives for the
    // process and belongs to no connection.
    int32_t first = 0;
    Check(TavoOpen(emu.address, &first, 1000, nullptr, 0), "TavoOpen");
    const int64_t base = g_live;
    std::vector<int32_t> handles(static_cast<size_t>(count));
    for (int32_t &h : handles)
        Check(TavoOpen(emu.address, &h, 1000, nullptr, 0), "TavoOpen");
    const double open = static_cast<double>(g_live - base) / count;
    for (int32_t h : handles) {
        int32_t axes[3], in[4], out[4];
        uint32_t made = 0, inMade = 0, outMade = 0;
        Check(TavoGetAxis(h, axes, 3, &made), "TavoGetAxis");
        Check(TavoGetIO(h, in, 4, &inMade, out, 4, &outMade), "TavoGetIO");
    }
    const double withChildren = static_cast<double>(g_live - base) / count;
    report.Add({"7 memory", "heap per open connection", open, "bytes", 16384, "16 KiB",
                Goal::AtMost(1.0)});
    report.Add({"7 memory", "heap per connection with 3 axes and 8 ports", withChildren, "bytes",
                16384, "16 KiB", Goal::AtMost(1.0)});

    // Soft-realtime mode (one connection at a time holds the device's
    // master role): everything but the FIFO's buffer. The receiver's thread
    // stack is mapped by the system, not taken from the heap.
    const int64_t beforeOn = g_live;
    uint32_t fifoSize = 0;
    Check(TavoSelectMode(handles[0], 1), "TavoSelectMode(1)");
    Check(TavoGetFIFOSize(handles[0], &fifoSize), "TavoGetFIFOSize");
    const double streaming = static_cast<double>(g_live - beforeOn) - static_cast<double>(fifoSize);
    Check(TavoSelectMode(handles[0], 0), "TavoSelectMode(0)");
    report.Add({"7 memory", "heap added by soft-realtime mode, outside the FIFO", streaming,
                "bytes", 16384, "16 KiB", Goal::None()});

    // A packaged read: the peak while the call runs and what stays after it.
    std::vector<uint8_t> list(65536);
    int32_t length = 0;
    const int64_t beforeFirst = g_live;
    Check(
        TavoGet_ParameterList(handles[0], list.data(), static_cast<int32_t>(list.size()), &length),
        "TavoGet_ParameterList");
    report.Progress("heap kept by the first packaged read of the process: " +
                    std::to_string(g_live - beforeFirst) + " bytes");
    const int64_t beforeRead = g_live;
    ResetPeak();
    Check(
        TavoGet_ParameterList(handles[0], list.data(), static_cast<int32_t>(list.size()), &length),
        "TavoGet_ParameterList");
    const int64_t left = g_live - beforeRead; // before the report itself allocates
    const int64_t peak = g_peak - beforeRead;
    report.Add({"7 memory", "peak heap of a packaged read (" + std::to_string(length) + " bytes)",
                static_cast<double>(peak), "bytes", static_cast<double>(length), "answer size",
                Goal::None()});
    report.Add({"7 memory", "heap left after the packaged read", static_cast<double>(left), "bytes",
                0, "", Goal::AtMost(0)});

    for (int32_t h : handles)
        TavoClose(h);
    TavoClose(first);
    return 0;
}
