// Command round trips: TavoGetPosition against a raw-socket client sending
// the same request bytes to the same emulator. Latency and throughput on one
// connection with client and device (an emulator process of its own) pinned
// to two cores and the rounds of library and raw calls interleaved, the raw
// client's spread between rounds standing for the machine's noise; 4 and 16
// connections in parallel; 64 connections to 8 emulator processes from 16
// threads; and the emulator against a raw echo server that returns frames
// of the same sizes (commands per second on one connection).
#include "device_process.h"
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
#include <type_traits>
#include <vector>

using namespace tavobench;

namespace {

// One connection of the library with its axis handle.
struct LibraryClient {
    int32_t handle = 0;
    int32_t axis = 0;
    // `tolerant`: a failed open leaves a client whose calls fail, instead of
    // failing the program (a device at its client limit closes at once).
    explicit LibraryClient(uint32_t address, bool tolerant = false)
    {
        const uint32_t r = TavoOpen(address, &handle, 1000, nullptr, 0);
        if (r != 0 && tolerant)
            return;
        Check(r, "TavoOpen");
        uint32_t made = 0;
        Check(TavoGetAxis(handle, &axis, 1, &made), "TavoGetAxis");
    }
    ~LibraryClient()
    {
        if (handle != 0)
            TavoClose(handle);
    }
    bool GetPosition() const
    {
        if (axis == 0)
            return false;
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

// Median of the samples.
double Median(std::vector<double> samples)
{
    return Percentile(std::move(samples), 0.5);
}

// Calls per second of `call` on the calling thread for `duration`.
double RateOnThisThread(const Call &call, Clock::duration duration)
{
    const auto t0 = Clock::now();
    const auto end = t0 + duration;
    uint64_t n = 0;
    while (Clock::now() < end) {
        if (!call())
            Fail("a GetPosition exchange failed during the throughput run",
                 "run the emulator tests");
        ++n;
    }
    return static_cast<double>(n) / Seconds(Clock::now() - t0);
}

// One connection, client thread and device process pinned to two cores:
// rounds of library and raw calls take turns (which goes first alternates),
// so that both see the same phases of the machine.
void Pinned(Report &report)
{
    int clientCore = -1, deviceCore = -1;
    PickCores(&clientCore, &deviceCore);
    report.Progress("pinned latency and throughput: client on core " + std::to_string(clientCore) +
                    ", device on core " + std::to_string(deviceCore));
    DeviceProcess device(8, deviceCore);
    std::thread worker([&] {
        PinThread(clientCore);
        LibraryClient lib(device.Address());
        RawClient raw(device.Address());
        const Call libCall = [&] { return lib.GetPosition(); };
        const Call rawCall = [&] { return raw.GetPosition() > 0; };
        std::vector<double> libSamples, rawSamples, scratch;
        TimeCalls(libCall, 500, scratch); // warm-up
        TimeCalls(rawCall, 500, scratch);
        const int rounds = report.Pick(40, 4);
        const int calls = 500;
        std::vector<double> rawRoundP50, rawRoundP99;
        for (int r = 0; r < rounds; ++r) {
            std::vector<double> rawRound;
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == (r % 2 == 0))
                    TimeCalls(libCall, calls, libSamples);
                else
                    TimeCalls(rawCall, calls, rawRound);
            }
            rawRoundP50.push_back(Percentile(rawRound, 0.5));
            rawRoundP99.push_back(Percentile(rawRound, 0.99));
            rawSamples.insert(rawSamples.end(), rawRound.begin(), rawRound.end());
        }
        for (double p : {0.5, 0.99}) {
            report.Add({"1 round trip",
                        std::string("GetPosition latency ") + (p == 0.5 ? "p50" : "p99") +
                            ", 1 connection, pinned",
                        Percentile(libSamples, p), "us", Percentile(rawSamples, p), "raw client",
                        Goal::AtMost(1.10)});
        }
        // The noise: how far the raw client's own rounds lie apart.
        for (const auto *spread : {&rawRoundP50, &rawRoundP99}) {
            const double lo = *std::min_element(spread->begin(), spread->end());
            const double hi = *std::max_element(spread->begin(), spread->end());
            Figure f{"1 round trip",
                     std::string("raw client's spread of round ") +
                         (spread == &rawRoundP50 ? "p50" : "p99") + " (max-min)/median, pinned",
                     100 * (hi - lo) / Median(*spread),
                     "%",
                     0,
                     "",
                     Goal::None()};
            report.Add(f);
        }
        std::vector<double> libRates, rawRates;
        const auto slice = report.Pick<Clock::duration>(std::chrono::milliseconds(100),
                                                        std::chrono::milliseconds(20));
        for (int r = 0; r < report.Pick(20, 2); ++r) {
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == (r % 2 == 0))
                    libRates.push_back(RateOnThisThread(libCall, slice));
                else
                    rawRates.push_back(RateOnThisThread(rawCall, slice));
            }
        }
        report.Add({"1 round trip", "GetPosition throughput, 1 connection, pinned (median round)",
                    Median(libRates), "calls/s", Median(rawRates), "raw client",
                    Goal::AtLeast(0.95)});
    });
    worker.join();
}

// A connection that has answered one call: a device at its client limit
// accepts and closes at once, and slots freed by connections just closed
// come back only when the device has seen the close.
template <class Client>
std::unique_ptr<Client> Connected(uint32_t address)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::unique_ptr<Client> c;
        if constexpr (std::is_same_v<Client, LibraryClient>)
            c = std::make_unique<Client>(address, true);
        else
            c = std::make_unique<Client>(address);
        if (c->GetPosition())
            return c;
        if (Clock::now() > deadline)
            Fail("a device refused a connection for 5 s", "check its client limit");
        c.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Per-call latency and total calls of `threads` threads, each calling its
// share of the connections in turn for `duration`.
template <class Client>
void ManyRound(const std::vector<uint32_t> &devices, int connections, int threads,
               Clock::duration duration, std::vector<double> &samples, double &rate)
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < connections; ++i)
        clients.push_back(Connected<Client>(devices[static_cast<size_t>(i) % devices.size()]));
    std::vector<std::vector<double>> perThread(static_cast<size_t>(threads));
    std::barrier start(threads + 1);
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    const int share = connections / threads;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            std::vector<double> &mine = perThread[static_cast<size_t>(t)];
            start.arrive_and_wait();
            const auto end = Clock::now() + duration;
            for (int k = 0; Clock::now() < end; k = (k + 1) % share) {
                Client &c = *clients[static_cast<size_t>(t * share + k)];
                const auto t0 = Clock::now();
                if (!c.GetPosition()) {
                    failed = true;
                    break;
                }
                mine.push_back(Micros(Clock::now() - t0));
            }
        });
    start.arrive_and_wait();
    const auto t0 = Clock::now();
    for (auto &t : pool)
        t.join();
    const double seconds = Seconds(Clock::now() - t0);
    if (failed)
        Fail("a GetPosition exchange failed with many devices", "run the emulator tests");
    size_t calls = 0;
    for (auto &v : perThread) {
        calls += v.size();
        samples.insert(samples.end(), v.begin(), v.end());
    }
    rate = static_cast<double>(calls) / seconds;
}

// 64 connections to 8 emulator processes (each allowing 8 clients) from 16
// threads; the library's and the raw clients' rounds take turns, each
// round with fresh connections (the devices' limits leave no room for both
// at once).
void ManyDevices(Report &report)
{
    constexpr int kDevices = 8, kConnections = 64, kThreads = 16;
    report.Progress("many devices: " + std::to_string(kConnections) + " connections to " +
                    std::to_string(kDevices) + " emulators from " + std::to_string(kThreads) +
                    " threads");
    std::vector<std::unique_ptr<DeviceProcess>> processes;
    std::vector<uint32_t> devices;
    for (int i = 0; i < kDevices; ++i) {
        processes.push_back(std::make_unique<DeviceProcess>(8));
        devices.push_back(processes.back()->Address());
    }
    const auto duration =
        report.Pick<Clock::duration>(std::chrono::milliseconds(500), std::chrono::milliseconds(50));
    std::vector<double> libSamples, rawSamples, libRates, rawRates;
    // Eight rounds each: with 16 threads and 8 device processes on a shared
    // machine the throughput of one round moves by a tenth, and the median
    // of four still did in one run of four.
    for (int r = 0; r < report.Pick(8, 1); ++r) {
        double rate = 0;
        ManyRound<LibraryClient>(devices, kConnections, kThreads, duration, libSamples, rate);
        libRates.push_back(rate);
        ManyRound<RawClient>(devices, kConnections, kThreads, duration, rawSamples, rate);
        rawRates.push_back(rate);
    }
    const std::string what = ", 64 connections to 8 devices, 16 threads";
    for (double p : {0.5, 0.99})
        report.Add({"1 round trip",
                    std::string("GetPosition latency ") + (p == 0.5 ? "p50" : "p99") + what,
                    Percentile(libSamples, p), "us", Percentile(rawSamples, p), "raw clients",
                    Goal::AtMost(1 / 0.9)});
    report.Add({"1 round trip", "GetPosition throughput" + what + " (median round)",
                Median(libRates), "calls/s", Median(rawRates), "raw clients", Goal::AtLeast(0.9)});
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

    Pinned(report);
    ManyDevices(report);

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
        report.Add({"1 round trip", "GetPosition throughput, " + what + " (in process)", lib,
                    "calls/s", raw, "raw clients", Goal::AtLeast(n == 1 ? 0.95 : 0.9)});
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
