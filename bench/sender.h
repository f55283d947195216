// A datagram sender that outruns any single receiver: several threads, each
// with its own UDP socket bound to the device's address, sending pre-built
// 50-byte samples with sendmmsg, either paced to a total rate or flat out.
// The receiving side, not the sender, is then the limit of a stream run.
#pragma once

#include "support.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace tavobench {

class FloodSender {
public:
    // `source`: the address (host order) the datagrams come from, the
    // device's, so that the library's receiver keeps them.
    FloodSender(uint32_t source, int threads);
    ~FloodSender();
    FloodSender(const FloodSender &) = delete;
    FloodSender &operator=(const FloodSender &) = delete;

    struct Result {
        uint64_t sent = 0; // datagrams the kernel took
        double seconds = 0;
        double Rate() const { return seconds > 0 ? static_cast<double>(sent) / seconds : 0; }
    };
    // Sends to dest:port for `duration` at `rate` datagrams per second in
    // total (0: as fast as the threads can). A thread that falls behind its
    // pace does not make up for it in a burst: the result's rate is what was
    // really sent.
    Result Run(uint32_t dest, uint16_t port, double rate, Clock::duration duration);
    int Threads() const { return static_cast<int>(sockets_.size()); }

private:
    std::vector<int> sockets_;
};

} // namespace tavobench
