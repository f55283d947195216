// The soft-realtime stream: the highest loss-free datagram rate through
// TavoReadFIFOData against a raw recvmmsg receiver on the same stream, the
// loss at 10 kHz, 100 kHz and 1 MHz, the emulator's own send rate, the CPU
// cost of an idle receiver, and the latency from a datagram sent to the
// callback entered against a raw blocking receiver's wake-up, and the time a
// stop request takes to end the receiver thread.
#include "connection.h"
#include "exported.h"
#include "receiver_stop.h"
#include "rawnet.h"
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

// The library's connection in soft-realtime mode and a reader that drains
// the FIFO every few milliseconds.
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
            while (running_) {
                uint32_t n = 0;
                const uint32_t r = TavoReadFIFOData(handle_, buffer.data(), kFifoEntries, &n, 0);
                received += n;
                if (r == Tavo_FIFOOverflow)
                    ++overflows;
                std::this_thread::sleep_for(2ms);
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
    std::atomic<uint64_t> received{0};

private:
    RawUdp socket_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

struct Pass {
    double rate = 0; // datagrams per second that the emulator really sent
    uint64_t sent = 0;
    uint64_t lost = 0;
    double Loss() const { return sent ? static_cast<double>(lost) / static_cast<double>(sent) : 0; }
};

class StreamRig {
public:
    StreamRig(tavosim::Emulator &emu, Report &report) : emu_(emu), report_(report) {}

    // Streams at `rate` to dest:port for `duration`, then stops and waits for
    // the receiver to take what is under way; `received` is its counter.
    Pass Run(double rate, uint32_t dest, uint16_t port, const std::atomic<uint64_t> &received,
             Clock::duration duration)
    {
        emu_.withModel([&](tavosim::DeviceModel &m) {
            m.state.destIp = dest;
            m.state.destPort = port;
        });
        const uint64_t sent0 = emu_.datagramsSent();
        const uint64_t received0 = received;
        SetRate(rate);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(duration);
        SetRate(0);
        const double seconds = Seconds(Clock::now() - t0);
        Settle(received);
        Pass pass;
        pass.sent = emu_.datagramsSent() - sent0;
        const uint64_t got = received - received0;
        pass.lost = pass.sent > got ? pass.sent - got : 0;
        pass.rate = static_cast<double>(pass.sent) / seconds;
        return pass;
    }

    void SetRate(double rate)
    {
        tavosim::Faults f = emu_.faults();
        f.streamRate = rate;
        emu_.setFaults(f);
    }

private:
    // Until neither the sent count nor the received count moves for 20 ms.
    void Settle(const std::atomic<uint64_t> &received)
    {
        uint64_t sent = emu_.datagramsSent(), got = received;
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(20ms);
            const uint64_t s = emu_.datagramsSent(), g = received;
            if (s == sent && g == got)
                return;
            sent = s;
            got = g;
        }
        report_.Progress("the stream did not settle within 2 s; figures of this pass are rough");
    }

    tavosim::Emulator &emu_;
    Report &report_;
};

std::string RateText(double rate)
{
    char text[32];
    if (rate >= 1e6)
        std::snprintf(text, sizeof text, "%g MHz", rate / 1e6);
    else
        std::snprintf(text, sizeof text, "%g kHz", rate / 1e3);
    return text;
}

// The highest rate of a ladder that a receiver takes without loss: the
// rate reached at the last step before the first loss.
double LossFreeRate(const std::vector<Pass> &passes)
{
    double best = 0;
    for (const Pass &p : passes) {
        if (p.lost > 0)
            break;
        best = std::max(best, p.rate);
    }
    return best;
}

void Streaming(tavosim::Emulator &emu, Report &report, LibraryReader &lib, uint32_t libAddress,
               uint16_t libPort, RawReceiver &raw, uint32_t rawAddress)
{
    StreamRig rig(emu, report);
    const auto duration = report.Pick<Clock::duration>(500ms, 40ms);
    const std::vector<double> ladder =
        report.Smoke() ? std::vector<double>{1e4, 1e5, 1e6}
                       : std::vector<double>{1e4, 2e4, 5e4, 1e5, 2e5, 3e5, 5e5, 7e5, 1e6, 1.2e6, 1.4e6, 2e6};
    // A moment in which the machine does not run a receiver loses datagrams
    // at any rate, so each receiver has up to three tries at each step, in
    // turn with the other's, and keeps its best.
    const int tries = report.Smoke() ? 1 : 3;
    const auto better = [](const Pass &p, const Pass &best) { return p.Loss() < best.Loss(); };
    std::vector<Pass> libPasses, rawPasses;
    for (double rate : ladder) {
        report.Progress("stream at " + RateText(rate) + ": library, then raw receiver");
        Pass libBest, rawBest;
        for (int t = 0; t < tries; ++t) {
            if (t == 0 || libBest.lost > 0) {
                const Pass p = rig.Run(rate, libAddress, libPort, lib.received, duration);
                if (t == 0 || better(p, libBest))
                    libBest = p;
            }
            if (t == 0 || rawBest.lost > 0) {
                const Pass p = rig.Run(rate, rawAddress, raw.Port(), raw.received, duration);
                if (t == 0 || better(p, rawBest))
                    rawBest = p;
            }
        }
        libPasses.push_back(libBest);
        rawPasses.push_back(rawBest);
    }
    const double libRate = LossFreeRate(libPasses);
    const double rawRate = LossFreeRate(rawPasses);
    report.Add({"2 streaming", "loss-free rate through TavoReadFIFOData", libRate, "dgram/s",
                rawRate, "raw recvmmsg", Goal::AtLeast(0.9)});
    for (size_t i = 0; i < ladder.size(); ++i) {
        if (ladder[i] != 1e4 && ladder[i] != 1e5 && ladder[i] != 1e6)
            continue;
        Figure f{"2 streaming", "loss at " + RateText(ladder[i]) + " (sent " +
                                    RateText(libPasses[i].rate) + ")",
                 100 * libPasses[i].Loss(), "%", 100 * rawPasses[i].Loss(), "raw recvmmsg",
                 Goal::None()};
        f.ratio = f.value - f.baseline; // percentage points above the raw receiver
        report.Add(f);
    }
    report.Progress("library FIFO overflows reported: " + std::to_string(lib.overflows.load()));

    // The emulator's own limit: as fast as it can send, into the raw
    // receiver (which may drop; only the sending counts).
    report.Progress("emulator send rate, flat out");
    const Pass flat = rig.Run(50e6, rawAddress, raw.Port(), raw.received, duration);
    report.Add({"emulator", "emulator send rate (sendmmsg)", flat.rate, "dgram/s", libRate,
                "library loss-free rate", Goal::AtLeast(2.0)});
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
    Figure f{"3 idle cost", "receiver CPU s per wall s, no datagrams", lib, "s/s", raw,
             "thread blocked in poll", Goal::AtMost(0.001)};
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
    running = false;
    blocked.join();
    TavoSetDataCallback(handle, nullptr, 0, 1, nullptr);
    if (missed > 0)
        report.Progress(std::to_string(missed) + " datagrams were not seen within 200 ms");
    report.Add({"5 latency", "send -> callback p50", Percentile(libSamples, 0.5), "us",
                Percentile(rawSamples, 0.5), "raw blocking recv", Goal::None()});
    report.Add({"5 latency", "send -> callback p99", Percentile(libSamples, 0.99), "us",
                Percentile(rawSamples, 0.99), "raw blocking recv", Goal::AtMost(1.5)});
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
    report.Add({"3 idle cost", "stop request -> receiver ended, p50", Percentile(samples, 0.5), "us",
                bound, "1 ms stop bound", Goal::AtMost(1.0)});
    report.Add({"3 idle cost", "stop request -> receiver ended, worst of " + std::to_string(passes),
                *std::max_element(samples.begin(), samples.end()), "us", bound, "1 ms stop bound",
                Goal::AtMost(1.0)});
}

} // namespace

int main(int argc, char **argv)
{
    Report report("bench_stream", argc, argv);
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

    IdleCost(report, added[0], rawAddress);
    Latency(emu, report, lib.Handle(), libAddress, libPort, rawAddress);
    {
        RawReceiver raw(rawAddress);
        lib.StartReading();
        Streaming(emu, report, lib, libAddress, libPort, raw, rawAddress);
        lib.StopReading();
    }
    StopLatency(report, lib);
    return 0;
}
