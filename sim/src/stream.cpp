// The soft-realtime stream: one 50-byte datagram per trigger, sent from the
// device's own address with sendmmsg.
//
// Datagram layout (little-endian): bytes 0-1 the trigger counter (low 16
// bits); then per axis 16 bytes: status word (u16), position (48-bit
// counts), timestamp (u32), analogue signals A (low u16) and B (high u16).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "emulator_impl.h"
#include "socket_util.h"

namespace tavosim {

namespace {
constexpr std::size_t kMaxBatch = 64;
constexpr uint64_t kMaxBacklog = 1000;  // periods the stream may fall behind before it skips
constexpr auto kMinWait = std::chrono::milliseconds(1);

std::chrono::nanoseconds StreamPeriod(const DeviceModel& m, const Faults& f) {
  if (f.streamRate > 0) return std::chrono::nanoseconds(static_cast<int64_t>(1e9 / f.streamRate));
  if (m.state.timerTrigger)
    return std::chrono::microseconds(std::max<uint32_t>(1, m.state.timerPeriod));
  return std::chrono::nanoseconds(0);
}
}  // namespace

void Emulator::Impl::streamLoop() {
  std::unique_lock lock(mu);
  bool scheduled = false;           // a timer (or forced-rate) sample is pending
  Clock::time_point due = Clock::now();
  while (!stopping) {
    if (!model.state.streaming) {
      scheduled = false;
      cv.wait(lock, [&] { return stopping || model.state.streaming; });
      continue;
    }
    const Clock::time_point now = Clock::now();
    const auto period = StreamPeriod(model, faults);
    if (period.count() == 0) {
      scheduled = false;
    } else if (!scheduled) {
      scheduled = true;
      due = now + period;
    }
    model.advance(now);
    // Timer (or forced-rate) samples that are due, taken at their own instants.
    std::size_t count = 0;
    packets.resize(kMaxBatch);
    if (scheduled && due <= now) {
      const uint64_t behind = static_cast<uint64_t>((now - due) / period);
      if (behind > kMaxBacklog) {  // samples lost: the device reports a lost trigger
        due += period * (behind - 1);
        for (auto& a : model.state.axes) a.errorMask |= 0x02;
      }
      while (due <= now && count < kMaxBatch) {
        buildPacket(count++, due, model.triggerCount(due));
        due += period;
      }
    }
    while (model.state.eventTriggers > 0 && count < kMaxBatch) {
      --model.state.eventTriggers;
      buildPacket(count++, now, model.triggerCount(now));
    }
    const uint32_t ip = model.state.destIp;
    const uint16_t port = model.state.destPort;
    const Faults f = faults;
    if (count > 0) {
      lock.unlock();
      if (udpFd < 0) udpFd = detail::OpenUdpFrom(device.addressHostOrder());
      const sockaddr_in to = detail::MakeAddress(ip, port);
      std::vector<mmsghdr> msgs;
      std::vector<iovec> iov;
      msgs.reserve(count * 2);
      iov.reserve(count * 2);
      auto queue = [&](std::vector<uint8_t>& p) {
        iov.push_back({p.data(), p.size()});
        mmsghdr m{};
        m.msg_hdr.msg_name = const_cast<sockaddr_in*>(&to);
        m.msg_hdr.msg_namelen = sizeof to;
        m.msg_hdr.msg_iov = &iov.back();
        m.msg_hdr.msg_iovlen = 1;
        msgs.push_back(m);
      };
      uint64_t sent = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const uint64_t n = ++datagramIndex;
        std::vector<uint8_t>& p = packets[i];
        if (f.dropEvery && n % f.dropEvery == 0) continue;
        if (f.wrongSizeEvery && n % f.wrongSizeEvery == 0) p.resize(f.wrongSize, 0);
        if (f.wrongSenderEvery && n % f.wrongSenderEvery == 0) {
          if (wrongFd < 0)
            wrongFd = detail::OpenUdpFrom(ParseIPv4(
                f.wrongSenderAddress.empty() ? UniqueLoopbackAddress() : f.wrongSenderAddress));
          if (wrongFd >= 0)
            sent += ::sendto(wrongFd, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                             sizeof to) > 0;
          continue;
        }
        queue(p);
        if (f.duplicateEvery && n % f.duplicateEvery == 0) queue(p);
      }
      for (std::size_t at = 0; udpFd >= 0 && at < msgs.size();) {
        const int n = ::sendmmsg(udpFd, msgs.data() + at, static_cast<unsigned>(msgs.size() - at), 0);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
        sent += static_cast<uint64_t>(n);
      }
      lock.lock();
      datagrams += sent;
      cv.notify_all();
      continue;  // more may be due already
    }
    Clock::time_point wake = now + std::chrono::milliseconds(50);
    if (scheduled) wake = std::max(due, now + kMinWait);
    cv.wait_until(lock, wake, [&] {
      return stopping || !model.state.streaming || model.state.eventTriggers > 0;
    });
  }
}

// Builds packet `slot` from the model, sampled at `t`.
void Emulator::Impl::buildPacket(std::size_t slot, Clock::time_point t, uint64_t trigger) {
  std::vector<uint8_t>& p = packets[slot];
  p.clear();
  PutU16(p, static_cast<uint32_t>(trigger));
  for (int i = 0; i < 3; ++i) {
    const AxisState& a = model.state.axes[i];
    PutU16(p, model.statusWord(i));
    PutPos48(p, a.present() ? model.rawAt(i, t) - a.zeroOffset : 0);
    PutU32(p, a.present() ? model.timestamp(i, t) : 0);
    PutU32(p, a.present() ? (model.signalA(i) | static_cast<uint32_t>(model.signalB(i)) << 16) : 0);
  }
}

}  // namespace tavosim
