// Sockets on Linux: BSD sockets, blocking with time-outs.
#include "platform.h"

#include "tavolink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Takes the address and port in host byte order and stores them in network order, as the socket
// calls expect.
sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

bool SetTimeouts(int fd, int32_t timeoutMs, bool receive, bool send)
{
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 us. A time-out
    // of 0 means no limit to the socket layer.
    timeval tv{};
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    if (receive && setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
        return false;
    if (send && setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
        return false;
    return true;
}

// A blocking call that runs into its socket time-out fails with EAGAIN, which is why that becomes
// Tavo_ConnTimeout. Errors without a code of their own become the caller's choice.
uint32_t MapError(int error, uint32_t otherwise)
{
    switch (error) {
    case ECONNRESET:
        return Tavo_ConnReset;
    // The two names may share one value, and a switch cannot hold the same case twice.
    case EAGAIN:
#if EAGAIN != EWOULDBLOCK
    case EWOULDBLOCK:
#endif
        return Tavo_ConnTimeout;
    default:
        return otherwise;
    }
}

} // namespace

uint32_t Tavo_GetHostIP(const char *host, uint32_t *address)
{
    if (host == nullptr || address == nullptr)
        return Tavo_HostNotFound;
    // Only IPv4 is asked for, so the cast to sockaddr_in below holds. The first result is used,
    // and it must be read before the list is freed.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr)
        return Tavo_HostNotFound;
    const auto *sa = reinterpret_cast<const sockaddr_in *>(result->ai_addr);
    *address = ntohl(sa->sin_addr.s_addr);
    freeaddrinfo(result);
    return 0;
}

uint32_t Tavo_OpenSocket(uint32_t address, TavoSocket *socketOut, int32_t timeoutMs)
{
    *socketOut = Tavo_NoSocket;
    const sockaddr_in sa = MakeAddress(address, Tavo_DevicePort);
    // SOCK_CLOEXEC keeps the descriptor from leaking into a program that the process starts with
    // exec.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Tavo_CantOpenSocket;
    // The send time-out also bounds the connection attempt.
    SetTimeouts(fd, timeoutMs, true, true);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return Tavo_CantConnect;
    }
    const int one = 1;
    // Without TCP_NODELAY a small command could be held back until earlier data is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The caller's time-out applies to connecting only; from here on the default governs sends and
    // receives.
    SetTimeouts(fd, Tavo_DefaultSocketTimeout, true, true);
    *socketOut = fd;
    return 0;
}

uint32_t Tavo_SendSocket(TavoSocket socket, const void *data, int32_t length)
{
    ssize_t sent;
    do {
        // MSG_NOSIGNAL turns a send on a connection closed by the peer into an error; otherwise
        // SIGPIPE could end the process.
        sent = ::send(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? MapError(errno, Tavo_SendError) : 0;
}

// *length is the buffer size on entry and the bytes received on return. A result of 0 with *length
// 0 means that the peer ended the stream, so callers have to check the length as well.
uint32_t Tavo_ReceiveSocket(TavoSocket socket, void *buffer, int32_t *length)
{
    ssize_t got;
    do {
        got = ::recv(socket, buffer, static_cast<size_t>(*length), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        *length = 0;
        return MapError(errno, Tavo_ReceiveError);
    }
    *length = static_cast<int32_t>(got);
    return 0;
}

uint32_t Tavo_ReceiveSocketWithin(TavoSocket socket, void *buffer, int32_t *length, int32_t waitMs)
{
    // What has arrived already is taken at once; only an empty socket is
    // waited on.
    ssize_t got;
    do {
        // MSG_DONTWAIT affects this one call; the socket itself stays blocking with its time-outs.
        got = ::recv(socket, buffer, static_cast<size_t>(*length), MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got >= 0) {
        *length = static_cast<int32_t>(got);
        return 0;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        *length = 0;
        return MapError(errno, Tavo_ReceiveError);
    }
    pollfd p{socket, POLLIN, 0};
    int ready;
    do {
        // poll would wait forever on a negative time, so that is treated as no wait.
        ready = ::poll(&p, 1, waitMs < 0 ? 0 : waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        *length = 0;
        return ready == 0 ? Tavo_ConnTimeout : Tavo_ReceiveError;
    }
    // Readable: data, the end of the stream or an error is there, so the
    // receive does not wait.
    return Tavo_ReceiveSocket(socket, buffer, length);
}

int32_t Tavo_GetSocketTimeout(TavoSocket socket)
{
    // The inverse of the split in SetTimeouts, read from the receive side only. 0 stands for a
    // failed query as well as for no limit.
    timeval tv{};
    socklen_t len = sizeof tv;
    if (getsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, &len) != 0)
        return 0;
    return static_cast<int32_t>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

uint32_t Tavo_CloseSocket(TavoSocket socket)
{
    ::close(socket);
    return 0;
}

uint32_t Tavo_SetSocketTimeout(TavoSocket socket, int32_t timeoutMs)
{
    // The receive side is set first; if that fails, the send side keeps its old value.
    if (!SetTimeouts(socket, timeoutMs, true, false))
        return 1;
    return SetTimeouts(socket, timeoutMs, false, true) ? 0 : 1;
}

uint32_t Tavo_OpenUDP(TavoSocket tcpSocket, TavoSocket *udpSocket, uint32_t *localAddress,
                      uint32_t *localPort)
{
    *udpSocket = Tavo_NoSocket;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Tavo_CantOpenSocket;
    // The command socket's local address is the interface through which the
    // device is reached; the stream is to arrive there.
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(tcpSocket, reinterpret_cast<sockaddr *>(&local), &len) != 0) {
        ::close(fd);
        return Tavo_CantOpenSocket;
    }
    *localAddress = ntohl(local.sin_addr.s_addr);
    // Takes the first port in the range that can be bound, with Tavo_UdpPortLimit itself excluded.
    // Ports in use are skipped, and the socket is closed if none is left.
    for (uint32_t port = Tavo_UdpFirstPort; port < Tavo_UdpPortLimit; ++port) {
        const sockaddr_in sa = MakeAddress(*localAddress, static_cast<uint16_t>(port));
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0) {
            const int size = Tavo_UdpReceiveBuffer;
            // The result is not checked: the system may grant a smaller buffer, and the socket
            // works with that too.
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
            *localPort = port;
            *udpSocket = fd;
            return 0;
        }
    }
    ::close(fd);
    return Tavo_CantOpenSocket;
}

int Tavo_WaitForUDPData(TavoSocket udpSocket, int32_t timeoutUs)
{
    pollfd p{udpSocket, POLLIN, 0};
    // Rounds up to whole milliseconds, so that a short wait does not turn into none: 1 us gives 1
    // ms and 1001 us gives 2 ms.
    const int timeoutMs = timeoutUs <= 0 ? 0 : (timeoutUs + 999) / 1000;
    // poll also returns a positive count for error conditions alone, hence the test for POLLIN.
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) ? 1 : 0;
}

// The receiver takes datagrams with Tavo_ReceiveUDPBatch (linux_udpbatch.cpp) instead.
int Tavo_ReceiveUDP(TavoSocket udpSocket, void *buffer, uint32_t bufferLength, int32_t *waiting,
                    int32_t *received, uint32_t *sender)
{
    int pending = 0;
    if (ioctl(udpSocket, FIONREAD, &pending) != 0)
        pending = 0;
    if (waiting != nullptr)
        *waiting = pending;
    // On Linux the count is the size of the next datagram. An empty datagram
    // also reads as 0, so the queue is always read without blocking: leaving
    // an empty datagram in place would stall every datagram behind it.
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t got = ::recvfrom(udpSocket, buffer, bufferLength, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr *>(&from), &fromLen);
    // With nothing to read, *received and *sender stay as they were. An empty datagram also
    // returns 0, but it has been removed and *received is 0.
    if (got < 0)
        return 0;
    *received = static_cast<int32_t>(got);
    *sender = ntohl(from.sin_addr.s_addr);
    return got > 0 ? 1 : 0;
}
