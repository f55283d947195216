#include "sender.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace tavobench {

namespace {

constexpr size_t kSampleSize = 50;
// Datagrams per sendmmsg call.
constexpr unsigned kBatch = 32;

// Sleeps until `due`, the last 50 us spinning: a sleep alone overshoots by
// more than the gap between two batches at high rates.
void WaitUntil(Clock::time_point due)
{
    using namespace std::chrono;
    const auto now = Clock::now();
    if (due - now > 100us) {
        const auto ns = duration_cast<nanoseconds>(due - now - 50us).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        nanosleep(&ts, nullptr);
    }
    while (Clock::now() < due) {
    }
}

struct Thread {
    int fd;
    sockaddr_in dest;
    double rate; // this thread's share, 0 = flat out
    Clock::time_point end;
    uint64_t sent = 0;

    void Send()
    {
        // A connected socket spares the kernel a route lookup per datagram.
        if (connect(fd, reinterpret_cast<const sockaddr *>(&dest), sizeof dest) != 0)
            return;
        uint8_t samples[kBatch][kSampleSize];
        for (unsigned i = 0; i < kBatch; ++i)
            for (size_t k = 0; k < kSampleSize; ++k)
                samples[i][k] = static_cast<uint8_t>(i * 7 + k);
        iovec iov[kBatch];
        mmsghdr msgs[kBatch];
        for (unsigned i = 0; i < kBatch; ++i) {
            iov[i] = {samples[i], kSampleSize};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        // A smaller batch at low rates keeps the stream as even as a device's.
        const unsigned batch =
            rate > 0 && rate < 20000 ? 1 : (rate > 0 && rate < 200000 ? 4 : kBatch);
        const auto gap = rate > 0 ? std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(batch / rate))
                                  : Clock::duration::zero();
        auto due = Clock::now();
        while (Clock::now() < end) {
            if (rate > 0) {
                WaitUntil(due);
                due += gap;
                // Behind by more than two batches: the pace starts afresh.
                if (Clock::now() > due + 2 * gap)
                    due = Clock::now();
            }
            const int n = sendmmsg(fd, msgs, batch, 0);
            if (n > 0)
                sent += static_cast<uint64_t>(n);
        }
    }
};

} // namespace

FloodSender::FloodSender(uint32_t source, int threads)
{
    for (int i = 0; i < threads; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(source);
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)
            Fail("stream sender cannot bind to the device's address: " +
                     std::string(std::strerror(errno)),
                 "check that the loopback interface is up");
        const int buffer = 1 << 20;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        sockets_.push_back(fd);
    }
}

FloodSender::~FloodSender()
{
    for (int fd : sockets_)
        close(fd);
}

FloodSender::Result FloodSender::Run(uint32_t dest, uint16_t port, double rate,
                                     Clock::duration duration)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(dest);
    to.sin_port = htons(port);
    const auto t0 = Clock::now();
    std::vector<Thread> work;
    for (int fd : sockets_)
        work.push_back({fd, to, rate / static_cast<double>(sockets_.size()), t0 + duration});
    std::vector<std::thread> threads;
    for (Thread &w : work)
        threads.emplace_back([&w] {
            // Real-time, one step below the receivers, where the process may:
            // on a busy machine a sender at normal priority is the limit.
            sched_param param{};
            param.sched_priority = sched_get_priority_max(SCHED_RR) - 1;
            pthread_setschedparam(pthread_self(), SCHED_RR, &param);
            w.Send();
        });
    for (std::thread &t : threads)
        t.join();
    Result r;
    r.seconds = Seconds(Clock::now() - t0);
    for (const Thread &w : work)
        r.sent += w.sent;
    return r;
}

} // namespace tavobench
