/*
 * Plain-socket counterparts for benchmarks: a TCP client that times out, a single-client TCP
 * responder and a bound UDP receiver. Client and responder share one framing, little-endian 32-bit
 * words for code, total length and counter, followed by the payload. GetPosition sends a request
 * and reads until the length in the reply is reached, while Serve answers each request with a
 * frame of fixed size on its own thread.
 */
#include "rawnet.h"

#include "support.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavobench {

namespace {

sockaddr_in Address(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

void PutU32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t *p)
{
    // The top byte is widened first because a value of 128 or more shifted by 24 would not fit a
    // signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Without this, Nagle's algorithm could hold back small frames and add its delay to the round
// trip.
void SetNoDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

RawClient::RawClient(uint32_t address, uint16_t port)
{
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Address(address, port);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)
        Fail("raw client cannot connect: " + std::string(std::strerror(errno)),
             "check that the loopback interface is up");
    SetNoDelay(fd_);
    // A receive that waits 3 s fails, so GetPosition returns 0 instead of hanging.
    timeval tv{3, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

RawClient::~RawClient()
{
    if (fd_ >= 0)
        close(fd_);
}

// Returns the reply's length in bytes, or 0 when sending fails, the peer closes, the receive times
// out or the length is out of range. One request is outstanding at a time, so bytes read belong to
// its reply.
int RawClient::GetPosition()
{
    uint8_t request[kGetPositionRequestSize];
    PutU32(request, kGetPositionCode);
    PutU32(request + 4, kGetPositionRequestSize);
    PutU32(request + 8, counter_++);
    request[12] = 1; // channel of axis 0
    if (send(fd_, request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request))
        return 0;
    // As few receives as the stream allows: whatever has arrived, until the
    // frame's length is in.
    uint8_t reply[1600];
    size_t have = 0;
    // The 12 header bytes are the first goal; once they are in, the length field replaces it. For
    // a 100-byte reply arriving as 8 and then 92 bytes, want goes from 12 to 100 and the loop ends
    // after two receives.
    size_t want = 12;
    while (have < want) {
        const ssize_t got = recv(fd_, reply + have, sizeof reply - have, 0);
        if (got <= 0)
            return 0;
        have += static_cast<size_t>(got);
        if (have >= 12)
            want = GetU32(reply + 4);
        // A length below the header or beyond the buffer cannot be a frame this function can hold.
        if (want < 12 || want > sizeof reply)
            return 0;
    }
    return static_cast<int>(want);
}

EchoServer::EchoServer(uint32_t address, uint16_t port, int replySize) : replySize_(replySize)
{
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = Address(address, port);
    if (listen_ < 0 || bind(listen_, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
        listen(listen_, 4) != 0)
        Fail("echo server cannot listen: " + std::string(std::strerror(errno)),
             "check that the loopback address is free");
    thread_ = std::thread([this] { Serve(); });
}

EchoServer::~EchoServer()
{
    stop_ = true;
    // Shutting the sockets down wakes a thread blocked in recv. They are closed only after the
    // join, so the thread never uses a descriptor number that has been handed out again.
    shutdown(listen_, SHUT_RDWR);
    if (client_ >= 0)
        shutdown(client_, SHUT_RDWR);
    thread_.join();
    close(listen_);
    if (client_ >= 0)
        close(client_);
}

void EchoServer::Serve()
{
    pollfd p{listen_, POLLIN, 0};
    // The 100 ms timeout lets the loop look at stop_ even if no client ever connects.
    while (!stop_ && poll(&p, 1, 100) == 0) {
    }
    if (stop_)
        return;
    client_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client_ < 0)
        return;
    SetNoDelay(client_);
    uint8_t request[kGetPositionRequestSize];
    uint8_t reply[1600] = {};
    // The header is written once, since only the counter changes between replies. The top bit of
    // the code marks a reply.
    PutU32(reply, kGetPositionCode | 0x80000000u);
    PutU32(reply + 4, static_cast<uint32_t>(replySize_));
    while (!stop_) {
        // MSG_WAITALL collects a whole request even if it arrives in pieces; a short count means
        // the connection ended or failed.
        if (recv(client_, request, sizeof request, MSG_WAITALL) !=
            static_cast<ssize_t>(sizeof request))
            return;
        std::memcpy(reply + 8, request + 8, 4);
        if (send(client_, reply, static_cast<size_t>(replySize_), MSG_NOSIGNAL) != replySize_)
            return;
    }
}

RawUdp::RawUdp(uint32_t address, int receiveBuffer)
{
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    const sockaddr_in a = Address(address, 0);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0)
        Fail("raw UDP receiver cannot bind: " + std::string(std::strerror(errno)),
             "check that the loopback interface is up");
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    timeval tv{0, 10000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&bound), &len);
    port_ = ntohs(bound.sin_port);
}

RawUdp::~RawUdp()
{
    if (fd_ >= 0)
        close(fd_);
}

} // namespace tavobench
