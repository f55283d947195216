// The soft-realtime stream, fed by a sender that outruns any one receiver:
// the highest loss-free datagram rate through TavoReadFIFOData against a
// raw recvmmsg receiver on the same stream, the receiver's CPU time per
// datagram and the loss at 10 kHz and 100 kHz against the raw receiver's,
// the CPU cost of an idle receiver, the latency from a datagram sent to the
// callback entered and to a waiting read's return against a raw blocking
// receiver's wake-up, the time a
// stop request takes to end the receiver thread, and the emulator's own
// send rate.
#include "connection_record.h"
#include "device_process.h"
#include "exported.h"
#include "receiver_stop.h"
#include "rawnet.h"
#include "sender.h"
#include "support.h"

#include "tavolink.h"
#include "tavosim/emulator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

using namespace tavobench;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kFifoEntries = 5241; // the default FIFO of 262144 bytes

// --only PART runs one part of the benchmark (idle, latency, cpu, ladder,
// emulator, stop); the others are left out.
std::string g_only;

bool Runs(const char *part)
{
    return g_only.empty() || g_only == part;
}

// The library's connection in soft-realtime mode and a reader that drains
// the FIFO as fast as entries come.
class LibraryReader {
public:
    explicit LibraryReader(uint32_t address)
    {
        Check(TavoOpen(address, &handle_, 1000, nullptr, 0), "TavoOpen");
    }
    ~LibraryReader()
    {
        StopReading();
        TavoClose(handle_);
    }
    int32_t Handle() const { return handle_; }
    void SwitchOn() { Check(TavoSelectMode(handle_, 1), "TavoSelectMode(1)"); }
    void StartReading()
    {
        running_ = true;
        thread_ = std::thread([this] {
            std::vector<uint8_t> buffer(static_cast<size_t>(kFifoEntries) * 56);
            // Like the raw receiver it is measured against, the reader runs
            // at the receiver's priority: on a busy machine a reader at
            // normal priority waits for a core longer than the FIFO lasts.
            RaiseToReceiverPriority();
            // Reads what there is; an empty FIFO is waited on for 1 ms.
            while (running_) {
                uint32_t n = 0;
                const uint32_t r = TavoReadFIFOData(handle_, buffer.data(), kFifoEntries, &n, 1);
                received += n;
                if (r == Tavo_FIFOOverflow)
                    ++overflows;
            }
        });
    }
    void StopReading()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> overflows{0};

private:
    int32_t handle_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// The machine's limit: a thread at the receiver's priority that takes the
// datagrams off its socket in batches and only counts them.
class RawReceiver {
public:
    explicit RawReceiver(uint32_t address) : socket_(address)
    {
        thread_ = std::thread([this] {
            RaiseToReceiverPriority();
            tid_ = CurrentThreadId();
            constexpr unsigned kBatch = 64;
            uint8_t data[kBatch][64];
            iovec iov[kBatch];
            mmsghdr msgs[kBatch];
            while (running_) {
                for (unsigned i = 0; i < kBatch; ++i) {
                    iov[i] = {data[i], sizeof data[i]};
                    msgs[i] = {};
                    msgs[i].msg_hdr.msg_iov = &iov[i];
                    msgs[i].msg_hdr.msg_iovlen = 1;
                }
                const int n = recvmmsg(socket_.Fd(), msgs, kBatch, MSG_WAITFORONE, nullptr);
                if (n > 0)
                    received += static_cast<uint64_t>(n);
            }
        });
    }
    ~RawReceiver()
    {
        running_ = false;
        thread_.join();
    }
    uint16_t Port() const { return socket_.Port(); }
    // The receiving thread's id, once it runs.
    int Tid() const
    {
        while (tid_ == 0)
            std::this_thread::yield();
        return tid_;
    }
    std::atomic<uint64_t> received{0};

private:
    RawUdp socket_;
    std::atomic<int> tid_{0};
    std::atomic<bool> running_{true};
    std::thread thread_;
};

struct Pass {
    double rate = 0; // datagrams per second really sent
    uint64_t sent = 0;
    uint64_t lost = 0;
    double Loss() const { return sent ? static_cast<double>(lost) / static_cast<double>(sent) : 0; }
};

// Waits until a receive counter has not moved for 20 ms (at most 2 s).
void Settle(const std::atomic<uint64_t> &received, Report &report)
{
    uint64_t got = received;
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(20ms);
        const uint64_t g = received;
        if (g == got)
            return;
        got = g;
    }
    report.Progress("the stream did not settle within 2 s; figures of this pass are rough");
}

// One receiver of a stream run: where it listens and what it has counted.
struct Target {
    uint32_t address;
    uint16_t port;
    const std::atomic<uint64_t> &received;
};

Pass Run(FloodSender &sender, Report &report, const Target &t, double rate,
         Clock::duration duration)
{
    const uint64_t received0 = t.received;
    const FloodSender::Result r = sender.Run(t.address, t.port, rate, duration);
    Settle(t.received, report);
    Pass pass;
    pass.sent = r.sent;
    const uint64_t got = t.received - received0;
    pass.lost = pass.sent > got ? pass.sent - got : 0;
    pass.rate = r.Rate();
    return pass;
}

std::string RateText(double rate)
{
    char text[32];
    if (rate >= 1e6)
        std::snprintf(text, sizeof text, "%.3g MHz", rate / 1e6);
    else
        std::snprintf(text, sizeof text, "%.3g kHz", rate / 1e3);
    return text;
}

// One climb of the ladder for the library and the raw receiver: rates 4 %
// apart from `start` up; at each step each receiver that has not yet lost
// has up to three tries (a moment in which the machine does not run a
// receiver loses datagrams at any rate), in turn with the other's, and
// keeps its best. A receiver's loss-free rate is the rate really sent at
// its last step without loss.
struct Climb {
    double lossFree[2] = {0, 0}; // library, raw receiver
    bool floor = false;          // a receiver took every step without loss
};

Climb ClimbLadder(FloodSender &sender, Report &report, const Target &lib, const Target &raw,
                  double start, int tries, const std::string &label)
{
    const auto duration = report.Pick<Clock::duration>(300ms, 40ms);
    const int steps = report.Pick(60, 3);
    const double step = 1.04;
    const Target *targets[2] = {&lib, &raw};
    Climb climb;
    bool climbing[2] = {true, true};
    double rate = start;
    for (int s = 0; s < steps && (climbing[0] || climbing[1]); ++s, rate *= step) {
        report.Progress(label + "stream at " + RateText(rate) + ": library, then raw receiver");
        Pass best[2];
        bool tried[2] = {false, false};
        for (int t = 0; t < tries; ++t) {
            for (int w = 0; w < 2; ++w) {
                if (!climbing[w] || (tried[w] && best[w].lost == 0))
                    continue;
                const Pass p = Run(sender, report, *targets[w], rate, duration);
                if (!tried[w] || p.Loss() < best[w].Loss())
                    best[w] = p;
                tried[w] = true;
            }
        }
        for (int w = 0; w < 2; ++w) {
            if (!climbing[w])
                continue;
            if (best[w].lost > 0)
                climbing[w] = false;
            else
                climb.lossFree[w] = std::max(climb.lossFree[w], best[w].rate);
        }
    }
    climb.floor = climbing[0] || climbing[1];
    return climb;
}

// The loss-free rates of the library and the raw receiver: the ladder
// climbed three times from half the raw receiver's kept rate, each
// receiver's median climb reported. One climb ends at the first step that
// a busy spell of the shared machine spoils for all three tries, so a
// single climb moves by a tenth and more from run to run.
void LossFreeRates(FloodSender &sender, Report &report, const Target &lib, const Target &raw,
                   double start)
{
    const int tries = report.Smoke() ? 1 : 3;
    const int climbs = report.Pick(3, 1);
    std::vector<double> lossFree[2];
    bool floor = false;
    for (int c = 0; c < climbs; ++c) {
        const std::string label =
            "climb " + std::to_string(c + 1) + " of " + std::to_string(climbs) + ": ";
        const Climb climb = ClimbLadder(sender, report, lib, raw, start, tries, label);
        report.Progress(label + "library " + RateText(climb.lossFree[0]) + ", raw receiver " +
                        RateText(climb.lossFree[1]));
        for (int w = 0; w < 2; ++w)
            lossFree[w].push_back(climb.lossFree[w]);
        floor = floor || climb.floor;
    }
    if (floor)
        report.Progress("a receiver took every step without loss: its loss-free rate is a floor");
    report.Add({"2 streaming",
                "loss-free rate through TavoReadFIFOData (4 % steps, best of " +
                    std::to_string(tries) + ", median of " + std::to_string(climbs) + " climbs)",
                Percentile(lossFree[0], 0.5), "dgram/s", Percentile(lossFree[1], 0.5),
                "raw recvmmsg", Goal::AtLeast(0.9)});
}

// CPU time of the receiver thread per datagram kept, at the rates devices
// send at, against the raw receiver's; rounds interleave, each keeps its
// least. Also the loss of each at that rate.
void CpuPerDatagram(FloodSender &sender, Report &report, const Target &lib, int libTid,
                    const Target &raw, int rawTid)
{
    const auto duration = report.Pick<Clock::duration>(1s, 100ms);
    const int rounds = report.Pick(3, 1);
    for (double rate : {1e4, 1e5}) {
        report.Progress("receiver CPU per datagram at " + RateText(rate));
        double cost[2] = {1e9, 1e9};
        Pass pass[2];
        for (int r = 0; r < rounds; ++r) {
            for (int w = 0; w < 2; ++w) {
                const Target &t = w == 0 ? lib : raw;
                const int tid = w == 0 ? libTid : rawTid;
                const double cpu0 = ThreadCpuSeconds(tid);
                const Pass p = Run(sender, report, t, rate, duration);
                const double cpu = ThreadCpuSeconds(tid) - cpu0;
                const uint64_t kept = p.sent - p.lost;
                if (kept > 0)
                    cost[w] = std::min(cost[w], 1e9 * cpu / static_cast<double>(kept));
                if (r == 0 || p.Loss() < pass[w].Loss())
                    pass[w] = p;
            }
        }
        report.Add({"2 streaming", "receiver CPU per datagram at " + RateText(rate), cost[0], "ns",
                    cost[1], "raw recvmmsg", Goal::AtMost(1.2)});
        Figure f{"2 streaming",
                 "loss at " + RateText(rate) + " (sent " + RateText(pass[0].rate) + ")",
                 100 * pass[0].Loss(),
                 "%",
                 100 * pass[1].Loss(),
                 "raw recvmmsg",
                 Goal::None()};
        f.ratio = f.value - f.baseline; // percentage points above the raw receiver
        report.Add(f);
    }
}

void Streaming(tavosim::Emulator &emu, Report &report, LibraryReader &lib, int libTid,
               uint32_t libAddress, uint16_t libPort, RawReceiver &raw, uint32_t rawAddress)
{
    // Senders on every core the receivers, the reader and the emulator leave
    // (the senders run at real-time priority: more would starve those).
    const int threads = report.Pick(std::clamp(UsableCores() - 3, 2, 12), 2);
    FloodSender sender(emu.addressHostOrder(), threads);
    const Target libTarget{libAddress, libPort, lib.received};
    const Target rawTarget{rawAddress, raw.Port(), raw.received};

    // The sender flat out into the raw receiver: what it sends against what
    // the receiver keeps of it.
    report.Progress("stream sender flat out (" + std::to_string(threads) + " threads)");
    const Pass flat = Run(sender, report, rawTarget, 0, report.Pick<Clock::duration>(500ms, 40ms));
    const double kept = flat.rate * (1 - flat.Loss());
    report.Add({"2 streaming",
                "stream sender flat out, " + std::to_string(threads) + " threads sendmmsg",
                flat.rate, "dgram/s", kept, "raw recvmmsg kept", Goal::AtLeast(2.0)});

    if (Runs("cpu"))
        CpuPerDatagram(sender, report, libTarget, libTid, rawTarget, raw.Tid());
    if (Runs("ladder"))
        LossFreeRates(sender, report, libTarget, rawTarget, report.Smoke() ? 1e5 : kept / 2);
    report.Progress("library FIFO overflows reported: " + std::to_string(lib.overflows.load()));
    if (!Runs("emulator"))
        return;

    // The emulator's own stream thread flat out, for comparison.
    report.Progress("emulator send rate, flat out");
    const uint64_t sent0 = emu.datagramsSent();
    emu.withModel([&](tavosim::DeviceModel &m) {
        m.state.destIp = rawAddress;
        m.state.destPort = raw.Port();
    });
    tavosim::Faults f = emu.faults();
    f.streamRate = 50e6;
    emu.setFaults(f);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(report.Pick<Clock::duration>(300ms, 40ms));
    f.streamRate = 0;
    emu.setFaults(f);
    const double seconds = Seconds(Clock::now() - t0);
    Settle(raw.received, report);
    report.Add({"emulator", "emulator send rate (sendmmsg, one thread)",
                static_cast<double>(emu.datagramsSent() - sent0) / seconds, "dgram/s", flat.rate,
                "bench stream sender", Goal::None()});
    emu.withModel([&](tavosim::DeviceModel &m) {
        m.state.destIp = libAddress;
        m.state.destPort = libPort;
    });
}

// CPU time per second of wall time of the receiver thread with no datagrams
// arriving, against a raw thread blocked on its socket without time-out.
void IdleCost(Report &report, int receiverTid, uint32_t rawAddress)
{
    report.Progress("idle cost of the receiver");
    RawUdp socket(rawAddress);
    std::atomic<int> rawTid{0};
    std::atomic<bool> running{true};
    std::thread blocked([&] {
        rawTid = CurrentThreadId();
        pollfd p{socket.Fd(), POLLIN, 0};
        while (running)
            poll(&p, 1, -1);
    });
    while (rawTid == 0)
        std::this_thread::sleep_for(1ms);
    const double lib0 = ThreadCpuSeconds(receiverTid);
    const double raw0 = ThreadCpuSeconds(rawTid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(report.Pick<Clock::duration>(3s, 200ms));
    const double wall = Seconds(Clock::now() - t0);
    const double lib = (ThreadCpuSeconds(receiverTid) - lib0) / wall;
    const double raw = (ThreadCpuSeconds(rawTid) - raw0) / wall;
    running = false;
    shutdown(socket.Fd(), SHUT_RDWR);
    blocked.join();
    Figure f{"3 idle cost",
             "receiver CPU s per wall s, no datagrams",
             lib,
             "s/s",
             raw,
             "thread blocked in poll",
             Goal::AtMost(0.001)};
    f.ratio = lib; // the goal bounds the figure itself
    report.Add(f);
}

std::atomic<int64_t> g_callbackAt{0};

void OnData(int32_t, int32_t, void *)
{
    g_callbackAt = Clock::now().time_since_epoch().count();
}

// Waits until `at` holds a time (bounded); returns it or 0.
int64_t WaitFor(std::atomic<int64_t> &at)
{
    const auto deadline = Clock::now() + 200ms;
    int64_t t = 0;
    while ((t = at.load()) == 0 && Clock::now() < deadline)
        std::this_thread::yield();
    return t;
}

void Latency(tavosim::Emulator &emu, Report &report, int32_t handle, uint32_t libAddress,
             uint16_t libPort, uint32_t rawAddress)
{
    report.Progress("latency: datagram sent -> callback entered, and raw wake-up");
    Check(TavoSetDataCallback(handle, nullptr, 1, 1, OnData), "TavoSetDataCallback");
    RawUdp socket(rawAddress);
    std::atomic<int64_t> rawAt{0};
    std::atomic<bool> running{true};
    std::thread blocked([&] {
        RaiseToReceiverPriority();
        uint8_t data[64];
        while (running)
            if (recv(socket.Fd(), data, sizeof data, 0) > 0)
                rawAt = Clock::now().time_since_epoch().count();
    });
    const std::vector<uint8_t> sample(50, 0);
    std::vector<double> libSamples, rawSamples;
    const int count = report.Pick(3000, 100);
    int missed = 0;
    for (int i = 0; i < count; ++i) {
        for (int which = 0; which < 2; ++which) {
            std::atomic<int64_t> &at = which == 0 ? g_callbackAt : rawAt;
            at = 0;
            const auto t0 = Clock::now();
            if (which == 0)
                emu.device().sendDatagram(libAddress, libPort, sample);
            else
                emu.device().sendDatagram(rawAddress, socket.Port(), sample);
            const int64_t t = WaitFor(at);
            if (t == 0)
                ++missed;
            else
                (which == 0 ? libSamples : rawSamples)
                    .push_back(static_cast<double>(t - t0.time_since_epoch().count()) / 1e3);
            if (which == 0)
                TavoClearFIFO(handle);
            std::this_thread::sleep_for(200us);
        }
    }
    TavoSetDataCallback(handle, nullptr, 0, 1, nullptr);
    // A reader waiting in TavoReadFIFOData instead of the callback, for
    // datagrams that come after a quiet spell longer than the millisecond
    // between two looks of a waiting read (a steady stream wakes it at
    // most once a millisecond).
    std::atomic<int64_t> readAt{0};
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        RaiseToReceiverPriority();
        uint8_t entry[56];
        while (reading) {
            uint32_t n = 0;
            TavoReadFIFOData(handle, entry, 1, &n, 100);
            if (n > 0)
                readAt = Clock::now().time_since_epoch().count();
        }
    });
    std::vector<double> readSamples;
    for (int i = 0; i < count / 3; ++i) {
        readAt = 0;
        const auto t0 = Clock::now();
        emu.device().sendDatagram(libAddress, libPort, sample);
        const int64_t t = WaitFor(readAt);
        if (t == 0)
            ++missed;
        else
            readSamples.push_back(static_cast<double>(t - t0.time_since_epoch().count()) / 1e3);
        std::this_thread::sleep_for(1200us);
    }
    reading = false;
    reader.join();
    running = false;
    blocked.join();
    if (missed > 0)
        report.Progress(std::to_string(missed) + " datagrams were not seen within 200 ms");
    report.Add({"5 latency", "send -> callback p50", Percentile(libSamples, 0.5), "us",
                Percentile(rawSamples, 0.5), "raw blocking recv", Goal::None()});
    report.Add({"5 latency", "send -> callback p99", Percentile(libSamples, 0.99), "us",
                Percentile(rawSamples, 0.99), "raw blocking recv", Goal::AtMost(1.5)});
    report.Add({"5 latency", "send after a quiet spell -> waiting TavoReadFIFOData returns p50",
                Percentile(readSamples, 0.5), "us", Percentile(rawSamples, 0.5),
                "raw blocking recv", Goal::None()});
    report.Add({"5 latency", "send after a quiet spell -> waiting TavoReadFIFOData returns p99",
                Percentile(readSamples, 0.99), "us", 1000.0, "1 ms between looks",
                Goal::AtMost(1.0)});
}

// Time from a stop request to the end of the idle receiver thread (the
// joined thread, the FIFO freed), against the bound of 1 ms that a receiver
// polling its socket every millisecond would need. The wake-up ends the
// receiver's wait for datagrams at once. Each pass switches the mode on
// again, lets the receiver settle into its wait and stops it the way
// TavoSelectMode(0) and TavoClose do, with CommandLock held; the mode switch
// that follows then only tells the device.
void StopLatency(Report &report, LibraryReader &lib)
{
    report.Progress("stop latency of the receiver");
    Connection *conn = nullptr;
    Check(Tavo_LookupConnection(lib.Handle(), &conn), "Tavo_LookupConnection");
    std::vector<double> samples;
    const int passes = report.Pick(50, 5);
    for (int i = 0; i < passes; ++i) {
        if (i > 0)
            lib.SwitchOn();
        std::this_thread::sleep_for(20ms);
        Tavo_AcquireThreadLock(&conn->CommandLock);
        const auto t0 = Clock::now();
        const uint32_t r = Tavo_StopReceiver(*conn);
        const auto t1 = Clock::now();
        Tavo_ReleaseThreadLock(&conn->CommandLock);
        Check(r, "Tavo_StopReceiver");
        Check(TavoSelectMode(lib.Handle(), 0), "TavoSelectMode(0)");
        samples.push_back(Micros(t1 - t0));
    }
    const double bound = 1000.0;
    report.Add({"3 idle cost", "stop request -> receiver ended, p50", Percentile(samples, 0.5),
                "us", bound, "1 ms stop bound", Goal::AtMost(1.0)});
    report.Add({"3 idle cost", "stop request -> receiver ended, worst of " + std::to_string(passes),
                *std::max_element(samples.begin(), samples.end()), "us", bound, "1 ms stop bound",
                Goal::AtMost(1.0)});
}

} // namespace

int main(int argc, char **argv)
{
    Report report("bench_stream", argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--only")
            g_only = argv[i + 1];
    tavosim::Emulator emu;
    emu.device().setLogLimit(16);
    LibraryReader lib(emu.addressHostOrder());
    std::this_thread::sleep_for(50ms);
    const std::vector<int> before = ThreadIds();
    lib.SwitchOn();
    std::vector<int> after = ThreadIds();
    std::vector<int> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    if (added.size() != 1)
        Fail("cannot tell the receiver thread (" + std::to_string(added.size()) + " new threads)",
             "run the benchmark alone in its process");
    uint32_t libAddress = 0;
    uint16_t libPort = 0;
    emu.withModel([&](tavosim::DeviceModel &m) {
        libAddress = m.state.destIp;
        libPort = m.state.destPort;
    });
    // The raw receivers listen on the same local address as the library.
    const uint32_t rawAddress = libAddress;

    if (Runs("idle"))
        IdleCost(report, added[0], rawAddress);
    if (Runs("latency"))
        Latency(emu, report, lib.Handle(), libAddress, libPort, rawAddress);
    if (Runs("cpu") || Runs("ladder") || Runs("emulator")) {
        RawReceiver raw(rawAddress);
        lib.StartReading();
        Streaming(emu, report, lib, added[0], libAddress, libPort, raw, rawAddress);
        lib.StopReading();
    }
    if (Runs("stop"))
        StopLatency(report, lib);
    return 0;
}
