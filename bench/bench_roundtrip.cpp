// Command round trips: TavoGetPosition on the emulator against a raw-socket
// client sending the same request bytes to the same emulator, on one
// connection (latency) and on 1, 4 and 16 connections in parallel
// (throughput); and the emulator against a raw echo server that returns
// frames of the same sizes (commands per second on one connection).
#include "rawnet.h"
#include "support.h"

#include "tavolink.h"
#include "tavosim/emulator.h"
#include "tavosim/net.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace tavobench;

namespace {

// One connection of the library with its axis handle.
struct LibraryClient {
    int32_t handle = 0;
    int32_t axis = 0;
    explicit LibraryClient(uint32_t address)
    {
        Check(TavoOpen(address, &handle, 1000, nullptr, 0), "TavoOpen");
        uint32_t made = 0;
        Check(TavoGetAxis(handle, &axis, 1, &made), "TavoGetAxis");
    }
    ~LibraryClient() { TavoClose(handle); }
    bool GetPosition() const
    {
        uint16_t status = 0;
        int64_t position = 0;
        return TavoGetPosition(axis, &status, &position) == 0;
    }
};

using Call = std::function<bool()>;

// Times `count` calls one by one, in microseconds.
void TimeCalls(const Call &call, int count, std::vector<double> &samples)
{
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        if (!call())
            Fail("a GetPosition exchange failed during the latency run", "run the emulator tests");
        samples.push_back(Micros(Clock::now() - t0));
    }
}

// Calls per second of `threads` threads, each with its own connection,
// calling for `duration` (and at most `cap` calls each).
double Throughput(const std::vector<Call> &calls, Clock::duration duration, int cap)
{
    std::atomic<uint64_t> total{0};
    std::atomic<bool> failed{false};
    std::barrier start(static_cast<std::ptrdiff_t>(calls.size()) + 1);
    std::vector<std::thread> threads;
    for (const Call &call : calls)
        threads.emplace_back([&, call] {
            start.arrive_and_wait();
            const auto end = Clock::now() + duration;
            uint64_t n = 0;
            while (Clock::now() < end && n < static_cast<uint64_t>(cap)) {
                if (!call()) {
                    failed = true;
                    break;
                }
                ++n;
            }
            total += n;
        });
    start.arrive_and_wait();
    const auto t0 = Clock::now();
    for (auto &t : threads)
        t.join();
    const double seconds = Seconds(Clock::now() - t0);
    if (failed)
        Fail("a GetPosition exchange failed during the throughput run", "run the emulator tests");
    return static_cast<double>(total) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    Report report("bench_roundtrip", argc, argv);
    tavosim::DeviceConfig config;
    config.maxClients = 40;
    tavosim::Emulator emu(config);
    const uint32_t address = emu.addressHostOrder();
    emu.device().setLogLimit(16);

    // 1. Latency on one connection, library and raw in alternating blocks so
    // that both see the same machine.
    {
        report.Progress("latency: library and raw client in alternating blocks");
        LibraryClient lib(address);
        RawClient raw(address);
        const Call libCall = [&] { return lib.GetPosition(); };
        const Call rawCall = [&] { return raw.GetPosition() > 0; };
        std::vector<double> libSamples, rawSamples;
        TimeCalls(libCall, 200, libSamples); // warm-up
        TimeCalls(rawCall, 200, rawSamples);
        libSamples.clear();
        rawSamples.clear();
        const int blocks = report.Pick(40, 4);
        for (int b = 0; b < blocks; ++b) {
            TimeCalls(libCall, 500, libSamples);
            TimeCalls(rawCall, 500, rawSamples);
        }
        for (double p : {0.5, 0.99}) {
            report.Add({"1 round trip", p == 0.5 ? "GetPosition latency p50, 1 connection"
                                                 : "GetPosition latency p99, 1 connection",
                        Percentile(libSamples, p), "us", Percentile(rawSamples, p), "raw client",
                        Goal::AtMost(1.10)});
        }
    }

    // 1. Throughput with 1, 4 and 16 connections in parallel.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto duration = report.Pick<Clock::duration>(std::chrono::milliseconds(1000),
                                                       std::chrono::milliseconds(100));
    double libOne = 0, rawOne = 0;
    for (int n : {1, 4, 16}) {
        report.Progress("throughput: " + std::to_string(n) + " connections");
        std::vector<std::unique_ptr<LibraryClient>> libs;
        std::vector<std::unique_ptr<RawClient>> raws;
        std::vector<Call> libCalls, rawCalls;
        for (int i = 0; i < n; ++i) {
            libs.push_back(std::make_unique<LibraryClient>(address));
            raws.push_back(std::make_unique<RawClient>(address));
            libCalls.push_back([c = libs.back().get()] { return c->GetPosition(); });
            rawCalls.push_back([c = raws.back().get()] { return c->GetPosition() > 0; });
        }
        double lib = 0, raw = 0;
        // Two alternating rounds each; the better of each is kept.
        for (int round = 0; round < 2; ++round) {
            lib = std::max(lib, Throughput(libCalls, duration / 2, 1 << 30));
            raw = std::max(raw, Throughput(rawCalls, duration / 2, 1 << 30));
        }
        if (n == 1) {
            libOne = lib;
            rawOne = raw;
        }
        const std::string what = std::to_string(n) + " connection" + (n > 1 ? "s" : "");
        report.Add({"1 round trip", "GetPosition throughput, " + what, lib, "calls/s", raw,
                    "raw clients", Goal::AtLeast(0.9)});
        if (n > 1) {
            const double ideal = std::min<double>(n, cores);
            report.Add({"1 round trip", "library scaling 1 -> " + what + " (x)", lib / libOne, "x",
                        raw / rawOne, "raw scaling", Goal::AtLeast(0.9)});
            report.Add({"1 round trip", "raw scaling 1 -> " + what + " against cores", raw / rawOne,
                        "x", ideal, "min(n, cores)", Goal::None()});
        }
    }

    // The emulator against an echo server returning frames of the same
    // size, both driven by the raw client on one connection.
    {
        report.Progress("emulator against an echo server, one connection");
        RawClient probe(address);
        const int replySize = probe.GetPosition();
        const uint32_t echoAddress = tavosim::ParseIPv4(tavosim::UniqueLoopbackAddress());
        EchoServer echo(echoAddress, 1050, replySize);
        RawClient toEcho(echoAddress);
        const std::vector<Call> emuCall{[&] { return probe.GetPosition() > 0; }};
        const std::vector<Call> echoCall{[&] { return toEcho.GetPosition() > 0; }};
        double emuRate = 0, echoRate = 0;
        for (int round = 0; round < 2; ++round) {
            emuRate = std::max(emuRate, Throughput(emuCall, duration / 2, 1 << 30));
            echoRate = std::max(echoRate, Throughput(echoCall, duration / 2, 1 << 30));
        }
        report.Add({"emulator", "emulator commands/s, 1 connection", emuRate, "cmd/s", echoRate,
                    "echo server", Goal::AtLeast(0.8)});
    }
    return 0;
}
