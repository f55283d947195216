// The soft-realtime stream: one 50-byte datagram per trigger, sent from the
// device's own address with sendmmsg.
//
// Datagram layout (little-endian): bytes 0-1 the trigger counter (low 16
// bits); then per axis 16 bytes: status word (u16), position (48-bit
// counts), timestamp (u32), analogue signals A (low u16) and B (high u16).
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <tuple>

#include "emulator_impl.h"
#include "socket_util.h"

namespace tavosim {

namespace {
// Datagrams per pass and per sendmmsg call: the most one call takes.
constexpr std::size_t kMaxBatch = 1024;
constexpr std::size_t kPacketBytes = 50;
// How far the stream may fall behind its schedule before it skips samples
// (and reports a lost trigger): this many periods, and at least kMaxLag.
constexpr uint64_t kMaxBacklog = 1000;
constexpr auto kMaxLag = std::chrono::milliseconds(20);
// The shortest sleep between passes; what falls due meanwhile goes out in
// one burst at the next pass.
constexpr auto kMinWait = std::chrono::microseconds(100);

// The socket of the datagrams from a wrong sender: bound to `address`, or
// to a fresh loopback address when it is empty. An address that is no
// dotted IPv4 address, or one that cannot be bound, gives no socket: those
// datagrams are then left out.
int OpenWrongSender(const std::string &address)
{
    try {
        return detail::OpenUdpFrom(ParseIPv4(address.empty() ? UniqueLoopbackAddress() : address));
    } catch (const std::invalid_argument &) {
        return -1;
    }
}
} // namespace

// The stream faults of one pass, copied under the lock (without the
// command faults, whose copy would allocate).
struct StreamFaults {
    uint32_t dropEvery, duplicateEvery, wrongSizeEvery, wrongSenderEvery;
    std::size_t wrongSize;
};

void Emulator::Impl::streamLoop()
{
    std::unique_lock lock(mu);
    // Buffers of every pass, made once: the packets, and the messages with
    // their vectors (twice as many, for duplicates).
    packets.resize(kMaxBatch);
    for (auto &p : packets)
        p.reserve(kPacketBytes);
    msgs.reserve(2 * kMaxBatch);
    iovs.reserve(2 * kMaxBatch);
    segments.reserve(2 * kMaxBatch);
    controls.resize(2 * kMaxBatch);
    while (!stopping) {
        if (!model.state.streaming) {
            run = StreamRun{};
            model.state.endedRuns.clear();
            streamCv.wait(lock, [&] { return stopping || model.state.streaming; });
            joinAt = Clock::now();
            continue;
        }
        const Clock::time_point now = Clock::now();
        model.advance(now);
        const std::size_t count = collectDue(now);
        if (count > 0) {
            const uint32_t ip = model.state.destIp;
            const uint16_t port = model.state.destPort;
            const StreamFaults f{faults.dropEvery, faults.duplicateEvery, faults.wrongSizeEvery,
                                 faults.wrongSenderEvery, faults.wrongSize};
            if (f.wrongSenderEvery && wrongFd < 0)
                wrongFd = OpenWrongSender(faults.wrongSenderAddress);
            const int wrong = wrongFd;
            lock.unlock();
            const uint64_t sent = sendWithFaults(count, f, wrong, ip, port);
            lock.lock();
            datagrams += sent;
            cv.notify_all();
            continue; // more may be due already
        }
        followTriggers(now);
        Clock::time_point wake = now + std::chrono::milliseconds(50);
        if (run.on)
            wake = std::max(run.due(), now + kMinWait);
        // Also woken when the timer or the forced rate changes, so that a run
        // that starts meanwhile begins on time and not in a burst.
        const auto triggers = [&] {
            const DeviceState &s = model.state;
            return std::make_tuple(s.timerTrigger, s.timerPeriod, s.timerStart, faults.streamRate);
        };
        const auto before = triggers();
        streamCv.wait_until(lock, wake, [&] {
            return stopping || !model.state.streaming || model.state.eventTriggers > 0 ||
                   triggers() != before;
        });
    }
}

// Keeps the run in step with the triggers. The timer runs that ended while
// the stream ran (re-timed, restarted, switched off) come from the model in
// order, each with its end; a run sends what fell due before its end, then
// the next one begins, and at last the timer that runs now. A timer that ran
// before the stream was switched on (or before a forced rate ended) joins
// at its next tick.
void Emulator::Impl::followTriggers(Clock::time_point now)
{
    DeviceState &s = model.state;
    const bool forced = faults.streamRate > 0;
    const auto forcedPeriod = std::chrono::nanoseconds(
        forced ? std::max<int64_t>(1, static_cast<int64_t>(1e9 / faults.streamRate)) : 0);
    if (forced)
        s.endedRuns.clear(); // the forced rate has counts of its own
    if (run.on && !run.end) {
        if (run.forced) {
            if (!forced || run.period != forcedPeriod)
                run.end = now;
        } else if (!s.endedRuns.empty()) {
            // The oldest ended run is this one, unless more ended than were kept.
            const bool mine = s.endedRuns.front().start == run.start;
            run.end = mine ? s.endedRuns.front().end : now;
            if (mine)
                s.endedRuns.pop_front();
        } else if (forced || !s.timerTrigger || s.timerStart != run.start) {
            run.end = now; // the model started anew
        }
    }
    if (run.on && run.end && run.due() > *run.end) { // all sent
        run.on = false;
        joinAt = *run.end;
    }
    if (run.on)
        return;
    run = StreamRun{};
    if (forced) {
        run.on = run.forced = true;
        run.start = now;
        run.period = forcedPeriod;
        run.base = model.triggerCount(now);
        return;
    }
    const auto join = [&](Clock::time_point start, uint32_t periodUs, uint64_t base) {
        run.on = true;
        run.start = start;
        run.period = std::chrono::microseconds(std::max<uint32_t>(1, periodUs));
        run.base = base;
        if (joinAt > start)
            run.produced = static_cast<uint64_t>((joinAt - start) / run.period);
    };
    while (!s.endedRuns.empty()) {
        const TimerRun r = s.endedRuns.front();
        s.endedRuns.pop_front();
        if (r.end <= joinAt)
            continue; // ended before the stream joined
        join(r.start, r.period, r.base);
        run.end = r.end;
        return;
    }
    if (s.timerTrigger)
        join(s.timerStart, s.timerPeriod, s.triggerBase);
}

// Builds what is due at `now` into packets[0..count): the samples of the
// run at their own instants, so that a burst catches up with the schedule
// after a late wake-up, then the software and external triggers.
std::size_t Emulator::Impl::collectDue(Clock::time_point now)
{
    std::size_t count = 0;
    while (count < kMaxBatch) {
        followTriggers(now);
        if (!run.on)
            break;
        const Clock::time_point due = run.due();
        if (due > now)
            break;
        const uint64_t behind = static_cast<uint64_t>((now - due) / run.period);
        const uint64_t limit =
            std::max<uint64_t>(kMaxBacklog, static_cast<uint64_t>(kMaxLag / run.period));
        if (behind > limit) { // samples lost: the device reports a lost trigger
            run.produced += behind - 1;
            for (auto &a : model.state.axes)
                a.errorMask |= 0x02;
            continue;
        }
        ++run.produced;
        buildPacket(count++, due, run.base + run.produced);
    }
    // Each software or external trigger counted one up when it came: the
    // pending ones carry the counts before the present one, oldest first.
    while (model.state.eventTriggers > 0 && count < kMaxBatch) {
        const uint64_t back = --model.state.eventTriggers;
        const uint64_t base = model.state.triggerBase;
        buildPacket(count++, now, base > back ? base - back : 0);
    }
    return count;
}

// Sends packets[0..count) to ip:port, outside the lock, with the stream
// faults applied by datagram number: dropped, cut or padded, sent from the
// wrong sender, or sent twice. Returns the datagrams sent.
uint64_t Emulator::Impl::sendWithFaults(std::size_t count, const StreamFaults &f, int wrongSender,
                                        uint32_t ip, uint16_t port)
{
    if (udpFd < 0)
        udpFd = detail::OpenUdpFrom(device.addressHostOrder());
    const sockaddr_in to = detail::MakeAddress(ip, port);
    msgs.clear();
    iovs.clear();
    auto queue = [&](std::vector<uint8_t> &p) {
        iovs.push_back({p.data(), p.size()});
        mmsghdr m{};
        m.msg_hdr.msg_name = const_cast<sockaddr_in *>(&to);
        m.msg_hdr.msg_namelen = sizeof to;
        m.msg_hdr.msg_iovlen = 1;
        msgs.push_back(m);
    };
    uint64_t sent = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint64_t n = ++datagramIndex;
        std::vector<uint8_t> &p = packets[i];
        if (f.dropEvery && n % f.dropEvery == 0)
            continue;
        if (f.wrongSizeEvery && n % f.wrongSizeEvery == 0)
            p.resize(f.wrongSize, 0);
        if (f.wrongSenderEvery && n % f.wrongSenderEvery == 0) {
            // What is queued goes first, so that the datagrams arrive in order.
            if (udpFd >= 0 && !msgs.empty())
                sent += sendQueued();
            msgs.clear();
            iovs.clear();
            if (wrongSender >= 0)
                sent += ::sendto(wrongSender, p.data(), p.size(), 0,
                                 reinterpret_cast<const sockaddr *>(&to), sizeof to) > 0;
            continue;
        }
        queue(p);
        if (f.duplicateEvery && n % f.duplicateEvery == 0)
            queue(p);
    }
    if (udpFd >= 0)
        sent += sendQueued();
    return sent;
}

// Sends the datagrams of msgs/iovs (one vector each), in order. Where the
// socket takes segmentation offload, each run of up to kMaxSegments
// datagrams of one size goes as one message that the kernel cuts into
// datagrams of that size: the receiver sees the same datagrams, and the
// send path runs once per run instead of once per datagram. Returns the
// number of datagrams sent.
uint64_t Emulator::Impl::sendQueued()
{
    constexpr std::size_t kMaxSegments = 64;
    const std::size_t total = msgs.size();
    if (gso) {
        // Merge runs into their first message, back to front of the list.
        std::size_t out = 0;
        segments.clear();
        for (std::size_t k = 0; k < total;) {
            std::size_t end = k + 1;
            while (end < total && end - k < kMaxSegments && iovs[end].iov_len == iovs[k].iov_len)
                ++end;
            mmsghdr m = msgs[k];
            m.msg_hdr.msg_iov = &iovs[k];
            m.msg_hdr.msg_iovlen = end - k;
            m.msg_hdr.msg_control = nullptr;
            m.msg_hdr.msg_controllen = 0;
            if (end - k > 1) {
                Control &c = controls[out];
                c.header.cmsg_level = SOL_UDP;
                c.header.cmsg_type = UDP_SEGMENT;
                c.header.cmsg_len = CMSG_LEN(sizeof(uint16_t));
                const auto size = static_cast<uint16_t>(iovs[k].iov_len);
                std::memcpy(CMSG_DATA(&c.header), &size, sizeof size);
                m.msg_hdr.msg_control = c.bytes;
                m.msg_hdr.msg_controllen = CMSG_SPACE(sizeof(uint16_t));
            }
            msgs[out++] = m;
            segments.push_back(end - k);
            k = end;
        }
        uint64_t sent = 0;
        for (std::size_t at = 0; at < out;) {
            const int n = ::sendmmsg(udpFd, msgs.data() + at, static_cast<unsigned>(out - at), 0);
            if (n <= 0) {
                // No offload here: what is left goes datagram by datagram, now and
                // from now on.
                if (at == 0 && (errno == EINVAL || errno == EIO || errno == ENOPROTOOPT ||
                                errno == EOPNOTSUPP)) {
                    gso = false;
                    break;
                }
                return sent;
            }
            for (int i = 0; i < n; ++i)
                sent += segments[at + static_cast<std::size_t>(i)];
            at += static_cast<std::size_t>(n);
        }
        if (gso)
            return sent;
        // Back to one message per datagram (nothing has been sent).
        const sockaddr_in *to = static_cast<const sockaddr_in *>(msgs[0].msg_hdr.msg_name);
        msgs.assign(total, mmsghdr{});
        for (auto &m : msgs) {
            m.msg_hdr.msg_name = const_cast<sockaddr_in *>(to);
            m.msg_hdr.msg_namelen = sizeof *to;
            m.msg_hdr.msg_iovlen = 1;
        }
    }
    for (std::size_t k = 0; k < total; ++k)
        msgs[k].msg_hdr.msg_iov = &iovs[k];
    uint64_t sent = 0;
    for (std::size_t at = 0; at < total;) {
        const int n = ::sendmmsg(udpFd, msgs.data() + at, static_cast<unsigned>(total - at), 0);
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
        sent += static_cast<uint64_t>(n);
    }
    return sent;
}

// Builds packet `slot` from the model, sampled at `t`.
void Emulator::Impl::buildPacket(std::size_t slot, Clock::time_point t, uint64_t trigger)
{
    std::vector<uint8_t> &p = packets[slot];
    p.clear();
    PutU16(p, static_cast<uint32_t>(trigger));
    for (int i = 0; i < 3; ++i) {
        const AxisState &a = model.state.axes[i];
        PutU16(p, model.statusWord(i));
        PutPos48(p, a.present() ? model.rawAt(i, t) - a.zeroOffset : 0);
        PutU32(p, a.present() ? model.timestamp(i, t) : 0);
        PutU32(p, a.present() ? (model.signalA(i) | static_cast<uint32_t>(model.signalB(i)) << 16)
                              : 0);
    }
}

} // namespace tavosim
