// tavo_panel_device [seconds]: the devices that the Windows panel's tests
// run against under wine, each on a fresh loopback address.
//
// It prints, one line each and flushed at once:
//   device <address>     an emulated device (no pacing of keys)
//   lost <address>       a device that closes the connection (FIN) after
//                        kLostAfterPolls LCD polls, as a device that restarts
//   crafted <address>    a device whose LCD replies are random bytes of any
//                        length up to 1,588, a third of them tagged "posi"
//   unused <address>     an address on which nothing listens
//   request <device> <client> <code> <ms> <payload hex>
//                        every request, <ms> since the start
// and ends on SIGTERM or SIGINT, or after the given number of seconds
// (default 120), so that it never outlives a broken test run.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "tavosim/commands.h"
#include "tavosim/emulator.h"
#include "tavosim/net.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace cmd = tavosim::cmd;

constexpr std::size_t kLostAfterPolls = 5;
constexpr std::size_t kMaxReplyPayload = 1588;

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

tavosim::DeviceConfig Config()
{
    tavosim::DeviceConfig config;
    config.axes[0].motion = {tavosim::MotionKind::Still, 0.0, 0.0};
    config.axes[0].start = -50565; // -12.3450 units
    config.minKeyInterval = 0ms;   // the tests click faster than a hand
    return config;
}

// Random LCD replies; the generator is seeded so that a failure repeats.
tavosim::Reply CraftedRecord(std::mt19937 &rng)
{
    std::uniform_int_distribution<std::size_t> length(0, kMaxReplyPayload);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> payload(length(rng));
    for (uint8_t &b : payload)
        b = static_cast<uint8_t>(byte(rng));
    if (payload.size() >= 4 && rng() % 3 == 0) {
        payload[0] = 'p';
        payload[1] = 'o';
        payload[2] = 's';
        payload[3] = 'i';
    }
    return tavosim::Reply::WithPayload(std::move(payload));
}

struct Watched {
    const char *name;
    tavosim::Emulator *emulator;
    std::size_t seen = 0;
    std::size_t polls = 0;
};

void Report(Watched &w, Clock::time_point start)
{
    const auto log = w.emulator->device().requests();
    for (; w.seen < log.size(); ++w.seen) {
        const tavosim::LoggedFrame &request = log[w.seen];
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        std::string hex;
        char digits[4];
        for (uint8_t b : request.frame.payload) {
            std::snprintf(digits, sizeof(digits), "%02x", b);
            hex += digits;
        }
        std::printf("request %s %zu %u %lld %s\n", w.name, request.client, request.frame.code,
                    static_cast<long long>(ms), hex.empty() ? "-" : hex.c_str());
        if (request.frame.code == cmd::Get_LCD_Data)
            ++w.polls;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 120;
    if (argc > 2 || seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds]\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    try {
        tavosim::Emulator device(Config());
        tavosim::Emulator lost(Config());
        tavosim::Emulator crafted(Config());
        std::mt19937 rng(1588);
        crafted.device().onRequest(cmd::Get_LCD_Data,
                                   [&rng](const tavosim::Frame &) { return CraftedRecord(rng); });
        std::printf("device %s\nlost %s\ncrafted %s\nunused %s\n", device.address().c_str(),
                    lost.address().c_str(), crafted.address().c_str(),
                    tavosim::UniqueLoopbackAddress().c_str());
        std::fflush(stdout);
        const auto start = Clock::now();
        const auto deadline = start + std::chrono::seconds(seconds);
        Watched watched[] = {{"device", &device}, {"lost", &lost}, {"crafted", &crafted}};
        bool lostClosed = false;
        while (!g_stop && Clock::now() < deadline) {
            device.device().waitForRequests(watched[0].seen + 1, 10ms);
            for (Watched &w : watched)
                Report(w, start);
            if (!lostClosed && watched[1].polls >= kLostAfterPolls) {
                lost.device().script(cmd::Get_LCD_Data, tavosim::Reply::CloseFin());
                lostClosed = true;
            }
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tavo_panel_device: %s\n", e.what());
        return 1;
    }
    return 0;
}
