// tavo_wine_device [seconds]: runs an emulated device on a fresh loopback
// address for the programs of the Windows build, which run under wine.
//
// It prints, one line each and flushed at once:
//   device <address>    where the device listens (port 1050)
//   unused <address>    a loopback address on which nothing listens
//   request <code>      every request, in the order received
//   reset accepted      a device reset with the right key
// and ends on SIGTERM or SIGINT, or after the given number of seconds
// (default 120), so that it never outlives a broken test run.
//
// Its settings and faults are those of device_values.h.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tavosim/commands.h"
#include "tavosim/emulator.h"
#include "tavosim/net.h"
#include "../device_values.h"

namespace {

using namespace std::chrono_literals;
namespace cmd = tavosim::cmd;

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

tavosim::DeviceConfig TestConfig()
{
    tavosim::DeviceConfig config;
    config.serialNumber = winedevice::kSerialNumber;
    config.axes[0].motion = {tavosim::MotionKind::Still, 0.0, 0.0};
    config.axes[0].start = winedevice::kAxis0Position;
    config.axes[2].motion = {tavosim::MotionKind::Still, 0.0, 0.0};
    config.axes[2].start = winedevice::kAxis2Position;
    return config;
}

tavosim::Faults TestFaults()
{
    tavosim::Faults faults;
    faults.perCommand[cmd::GetSerialNumber].stale = true;
    faults.perCommand[cmd::GetTemperature].delay =
        std::chrono::milliseconds(winedevice::kLateReplyMs);
    return faults;
}

void Report(const tavosim::LoggedFrame &request)
{
    std::printf("request %u\n", request.frame.code);
    if (request.frame.code == cmd::ResetTavo && request.frame.payload.size() == 1 &&
        request.frame.payload[0] == (TAVO_RESET_KEY))
        std::printf("reset accepted\n");
    std::fflush(stdout);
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
        tavosim::Emulator emu(TestConfig());
        emu.setFaults(TestFaults());
        std::printf("device %s\nunused %s\n", emu.address().c_str(),
                    tavosim::UniqueLoopbackAddress().c_str());
        std::fflush(stdout);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::size_t seen = 0;
        while (!g_stop && std::chrono::steady_clock::now() < deadline) {
            if (!emu.device().waitForRequests(seen + 1, 100ms))
                continue;
            const auto log = emu.device().requests();
            for (; seen < log.size(); ++seen)
                Report(log[seen]);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tavo_wine_device: %s\n", e.what());
        return 1;
    }
    return 0;
}
