/*
 * Gives tests blocking TCP and UDP sockets whose waits for input are bounded by poll. A frame goes
 * out through send() and sendRaw() and comes back through readSome(), which spends one deadline
 * over header and payload together. Addresses and ports are in host order for the caller and are
 * swapped where a sockaddr is filled or read. After a failed connect fd_ is -1, so sending data
 * fails and reading runs into its timeout.
 */
#include "raw_client.h"

#include "tavosim/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace simtest {

namespace {
sockaddr_in Addr(uint32_t ip, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(ip);
    return a;
}

// A passed deadline gives 0, one last look without waiting; poll would take a negative timeout as
// no limit at all.
int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}
} // namespace

RawClient::RawClient(const std::string &address, uint16_t port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Addr(tavosim::ParseIPv4(address), port);
    if (::connect(fd_, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd_);
        // connected() and the destructor go by this value, so the descriptor is not closed a
        // second time.
        fd_ = -1;
        return;
    }
    // Without Nagle's delay a frame that a test sends in two parts leaves in two parts at once,
    // not after an acknowledgement.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

RawClient::~RawClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool RawClient::sendRaw(const Bytes &bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // The kernel may take fewer bytes than offered, so the loop goes on from there.
        // MSG_NOSIGNAL makes writing to a closed connection return an error; SIGPIPE would end the
        // whole test program.
        const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawClient::send(uint32_t code, uint32_t counter, const Bytes &payload)
{
    Bytes out;
    tavosim::AppendFrame(out, code, counter, payload);
    return sendRaw(out);
}

bool RawClient::readSome(uint8_t *into, std::size_t n,
                         std::chrono::steady_clock::time_point deadline, std::size_t &got)
{
    // Counts what has arrived even when the result is false; receiveBytes() uses that to hand back
    // a partial read.
    got = 0;
    while (got < n) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, RemainingMs(deadline)) <= 0)
            return false;
        const ssize_t r = ::recv(fd_, into + got, n - got, 0);
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

std::optional<tavosim::Frame> RawClient::receive(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes buf(tavosim::kHeaderSize);
    std::size_t got;
    if (!readSome(buf.data(), buf.size(), deadline, got))
        return std::nullopt;
    tavosim::Frame f;
    f.code = tavosim::GetU32(buf, 0);
    f.length = tavosim::GetU32(buf, 4);
    f.counter = tavosim::GetU32(buf, 8);
    // The length includes the header, so 14 means 2 payload bytes. A value below the header size
    // would wrap in the subtraction below.
    if (f.length < tavosim::kHeaderSize || f.length > 65536)
        return f; // bad length: header only
    f.payload.resize(f.length - tavosim::kHeaderSize);
    if (!f.payload.empty() && !readSome(f.payload.data(), f.payload.size(), deadline, got))
        return std::nullopt;
    return f;
}

std::optional<tavosim::Frame> RawClient::call(uint32_t code, const Bytes &payload,
                                              std::chrono::milliseconds timeout)
{
    // Counters start at 0 and advance even if sending fails. The reply's counter is not compared
    // here: the caller gets the next frame on the stream, whichever it is.
    const uint32_t counter = counter_++;
    if (!send(code, counter, payload))
        return std::nullopt;
    return receive(timeout);
}

Bytes RawClient::receiveBytes(std::size_t n, std::chrono::milliseconds timeout)
{
    Bytes out(n);
    std::size_t got;
    readSome(out.data(), n, std::chrono::steady_clock::now() + timeout, got);
    out.resize(got);
    return out;
}

int RawClient::waitClosed(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    uint8_t sink[4096];
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, RemainingMs(deadline)) <= 0)
            return -1;
        // Queued data has to be read away first, because recv returns 0 for a FIN once the bytes
        // before it are gone.
        const ssize_t r = ::recv(fd_, sink, sizeof sink, 0);
        if (r == 0)
            return 0;
        if (r < 0)
            return errno;
    }
}

uint16_t RawClient::localPort() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

uint32_t RawClient::localIp() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohl(a.sin_addr.s_addr);
}

UdpReceiver::UdpReceiver()
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port; getsockname below tells which one it took.
    const sockaddr_in a = Addr(0x7F000001u, 0);
    ::bind(fd_, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&bound), &len);
    port_ = ntohs(bound.sin_port);
    const int size = 1 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

UdpReceiver::~UdpReceiver()
{
    ::close(fd_);
}

std::optional<UdpReceiver::Datagram> UdpReceiver::receive(std::chrono::milliseconds timeout)
{
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        return std::nullopt;
    Datagram d;
    // Room for the longest datagram kept whole; recvfrom cuts off what goes beyond. An empty
    // datagram is still a result, with no bytes.
    d.bytes.resize(2048);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0,
                                 reinterpret_cast<sockaddr *>(&from), &len);
    if (n < 0)
        return std::nullopt;
    d.bytes.resize(static_cast<std::size_t>(n));
    d.fromIp = ntohl(from.sin_addr.s_addr);
    return d;
}

} // namespace simtest
