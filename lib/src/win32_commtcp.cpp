// Sockets on Windows: Winsock 2.2, blocking with time-outs.
#include "win32_sockets.h"

#include "tavolink.h"

#include <algorithm>

namespace {

// Takes address and port in host byte order and swaps both to network order: 0x7F000001 goes out
// as the bytes 127, 0, 0, 1. Callers must not convert beforehand.
sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    return sa;
}

// Winsock takes socket time-outs as milliseconds in a DWORD; 0 waits for ever.
bool SetTimeout(SOCKET s, int option, int32_t timeoutMs)
{
    // Cast to DWORD, -1 would become 4294967295 ms. Refusing it leaves the socket's present
    // time-out in force.
    if (timeoutMs < 0)
        return false;
    const DWORD ms = static_cast<DWORD>(timeoutMs);
    return setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char *>(&ms), sizeof ms) == 0;
}

void SetTimeouts(SOCKET s, int32_t timeoutMs)
{
    SetTimeout(s, SO_RCVTIMEO, timeoutMs);
    SetTimeout(s, SO_SNDTIMEO, timeoutMs);
}

// Only a reset and a time-out have codes of their own. For the rest the caller's fallback is
// returned, so the same Winsock error reads as a send error from Tavo_SendSocket and as a receive
// error from Tavo_ReceiveSocket.
uint32_t MapError(int error, uint32_t otherwise)
{
    switch (error) {
    case WSAECONNRESET:
        return Tavo_ConnReset;
    case WSAETIMEDOUT:
        return Tavo_ConnTimeout;
    default:
        return otherwise;
    }
}

bool SetBlocking(SOCKET s, bool blocking)
{
    // FIONBIO takes 1 for non-blocking, hence the inverted flag.
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

// Winsock's socket time-outs do not bound connect(), which would wait for
// the system's SYN retries (some 20 s); the attempt runs non-blocking and is
// given up after the time-out.
bool ConnectWithin(SOCKET s, const sockaddr_in &sa, int32_t timeoutMs)
{
    if (!SetBlocking(s, false))
        return false;
    // On a non-blocking socket WSAEWOULDBLOCK means that the attempt is under way; another error
    // is final. A connect that succeeds at once skips the wait.
    if (connect(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        fd_set writable;
        // Winsock reports a failed attempt in the exception set, not in the writable one. Without
        // this set a refused connection would wait out the whole time-out.
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        // Whole seconds and the rest in microseconds: 3500 ms gives 3 and 500000.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (select(0, nullptr, &writable, &failed, &tv) <= 0 || FD_ISSET(s, &failed))
            return false;
        int error = 0;
        int len = sizeof error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &len) != 0 ||
            error != 0)
            return false;
    }
    // Back to blocking, since the socket's send and receive time-outs work on blocking calls only.
    // After a failure the mode is left as it is, and the caller closes the socket.
    return SetBlocking(s, true);
}

} // namespace

uint32_t Tavo_StartWinSock()
{
    // Once per process, thread-safe. The library never stops the socket
    // library again: it has no last call after which that would be safe.
    static const uint32_t outcome = [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            return Tavo_CantInitWinSock;
        // WSAStartup also succeeds when it can only offer an older version, so the granted one is
        // compared. The successful start must then be balanced by WSACleanup.
        if (data.wVersion != MAKEWORD(2, 2)) {
            WSACleanup();
            return Tavo_CantInitWinSock;
        }
        return 0u;
    }();
    return outcome;
}

uint32_t Tavo_GetHostIP(const char *host, uint32_t *address)
{
    if (uint32_t r = Tavo_StartWinSock())
        return r;
    if (host == nullptr || address == nullptr)
        return Tavo_HostNotFound;
    addrinfo hints{};
    // IPv4 only, which is what makes the cast of ai_addr to sockaddr_in valid. Of several
    // addresses the first is taken.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr)
        return Tavo_HostNotFound;
    const auto *sa = reinterpret_cast<const sockaddr_in *>(result->ai_addr);
    *address = ntohl(sa->sin_addr.s_addr);
    // The list belongs to the caller of getaddrinfo; the address has to be copied out before this.
    freeaddrinfo(result);
    return 0;
}

// The output holds Tavo_NoSocket until the connection stands, so a failing call never hands out a
// socket. A timeoutMs below the default is raised to it, a longer one is kept.
uint32_t Tavo_OpenSocket(uint32_t address, TavoSocket *socketOut, int32_t timeoutMs)
{
    *socketOut = Tavo_NoSocket;
    if (uint32_t r = Tavo_StartWinSock())
        return r;
    const sockaddr_in sa = MakeAddress(address, Tavo_DevicePort);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return Tavo_CantOpenSocket;
    // Windows keeps at least the usual 3 s, for the attempt and afterwards.
    const int32_t timeout = std::max(Tavo_DefaultSocketTimeout, timeoutMs);
    SetTimeouts(s, timeout);
    if (!ConnectWithin(s, sa, timeout)) {
        closesocket(s);
        return Tavo_CantConnect;
    }
    // Turns off the gathering of small sends, which could hold a short message back until earlier
    // data is acknowledged.
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
    SetTimeouts(s, timeout);
    *socketOut = Tavo_SocketField(s);
    return 0;
}

uint32_t Tavo_SendSocket(TavoSocket socket, const void *data, int32_t length)
{
    const int sent = send(Tavo_NativeSocket(socket), static_cast<const char *>(data), length, 0);
    // The error code is read straight after the failing call, before another Winsock call can
    // replace it.
    return sent == SOCKET_ERROR ? MapError(WSAGetLastError(), Tavo_SendError) : 0;
}

// On entry *length is the room in the buffer, on return the bytes received. One call takes what
// has arrived, so 40 of 100 wanted bytes is a success with *length 40. With room in the buffer,
// success with 0 means that the peer has closed the stream.
uint32_t Tavo_ReceiveSocket(TavoSocket socket, void *buffer, int32_t *length)
{
    const int got = recv(Tavo_NativeSocket(socket), static_cast<char *>(buffer), *length, 0);
    if (got == SOCKET_ERROR) {
        *length = 0;
        return MapError(WSAGetLastError(), Tavo_ReceiveError);
    }
    *length = got;
    return 0;
}

uint32_t Tavo_ReceiveSocketWithin(TavoSocket socket, void *buffer, int32_t *length, int32_t waitMs)
{
    const SOCKET s = Tavo_NativeSocket(socket);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    // A negative wait only looks whether something is there. 1500 ms becomes 1 s and 500000
    // microseconds.
    const int32_t ms = waitMs < 0 ? 0 : waitMs;
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    const int ready = select(0, &readable, nullptr, nullptr, &tv);
    if (ready == SOCKET_ERROR || ready == 0) {
        *length = 0;
        return ready == 0 ? Tavo_ConnTimeout : Tavo_ReceiveError;
    }
    // Readable: data, the end of the stream or an error is there, so the
    // receive does not wait.
    return Tavo_ReceiveSocket(socket, buffer, length);
}

// Reads the receive side only; Tavo_SetSocketTimeout gives both directions the same value. The
// answer 0 stands for waiting without limit and also for a failed query.
int32_t Tavo_GetSocketTimeout(TavoSocket socket)
{
    DWORD ms = 0;
    int len = sizeof ms;
    if (getsockopt(Tavo_NativeSocket(socket), SOL_SOCKET, SO_RCVTIMEO,
                   reinterpret_cast<char *>(&ms), &len) != 0)
        return 0;
    // Larger values would turn negative in an int32_t, so they are clipped.
    return ms > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(ms);
}

uint32_t Tavo_CloseSocket(TavoSocket socket)
{
    closesocket(Tavo_NativeSocket(socket));
    return 0;
}

uint32_t Tavo_SetSocketTimeout(TavoSocket socket, int32_t timeoutMs)
{
    const SOCKET s = Tavo_NativeSocket(socket);
    // A negative value already fails here, before either direction has changed.
    if (!SetTimeout(s, SO_RCVTIMEO, timeoutMs))
        return 1;
    return SetTimeout(s, SO_SNDTIMEO, timeoutMs) ? 0 : 1;
}

uint32_t Tavo_OpenUDP(TavoSocket tcpSocket, TavoSocket *udpSocket, uint32_t *localAddress,
                      uint32_t *localPort)
{
    *udpSocket = Tavo_NoSocket;
    if (uint32_t r = Tavo_StartWinSock())
        return r;
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return Tavo_CantOpenSocket;
    // The command socket's local address is the interface through which the
    // device is reached; the stream is to arrive there.
    sockaddr_in local{};
    int len = sizeof local;
    const SOCKET tcp = Tavo_NativeSocket(tcpSocket);
    // The TCP socket must be connected for its local address to be a definite one. The UDP socket
    // becomes non-blocking because Tavo_ReceiveUDP reads it without knowing whether a datagram is
    // queued.
    if (getsockname(tcp, reinterpret_cast<sockaddr *>(&local), &len) != 0 ||
        !SetBlocking(s, false)) {
        closesocket(s);
        return Tavo_CantOpenSocket;
    }
    *localAddress = ntohl(local.sin_addr.s_addr);
    // Tries the ports upwards, with the limit itself excluded, until one can be bound: if the
    // first is in use, the next is tried. *localPort is written only on success.
    for (uint32_t port = Tavo_UdpFirstPort; port < Tavo_UdpPortLimit; ++port) {
        const sockaddr_in sa = MakeAddress(*localAddress, static_cast<uint16_t>(port));
        if (bind(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0) {
            // The result is not looked at: the socket is handed out with whatever buffer size the
            // system grants.
            const int size = Tavo_UdpReceiveBuffer;
            setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&size),
                       sizeof size);
            *localPort = port;
            *udpSocket = Tavo_SocketField(s);
            return 0;
        }
    }
    closesocket(s);
    return Tavo_CantOpenSocket;
}

// The time-out is in microseconds here: 1500000 gives 1 s and 0 microseconds over gives 500000,
// while a negative value polls. A time-out and a failing select both answer 0.
int Tavo_WaitForUDPData(TavoSocket udpSocket, int32_t timeoutUs)
{
    const SOCKET s = Tavo_NativeSocket(udpSocket);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    const int32_t us = std::max<int32_t>(timeoutUs, 0);
    timeval tv{us / 1000000, us % 1000000};
    return select(0, &readable, nullptr, nullptr, &tv) > 0 && FD_ISSET(s, &readable) ? 1 : 0;
}

int Tavo_ReceiveUDP(TavoSocket udpSocket, void *buffer, uint32_t bufferLength, int32_t *waiting,
                    int32_t *received, uint32_t *sender)
{
    const SOCKET s = Tavo_NativeSocket(udpSocket);
    u_long pending = 0;
    if (ioctlsocket(s, FIONREAD, &pending) != 0)
        pending = 0;
    // waiting may be null; received and sender must not be, as they are written for each datagram
    // taken.
    if (waiting != nullptr)
        *waiting = static_cast<int32_t>(std::min<u_long>(pending, INT32_MAX));
    // Winsock counts every queued byte, and an empty datagram counts 0; the
    // socket does not block, so the queue is read whatever the count says.
    const int length = static_cast<int>(std::min<uint32_t>(bufferLength, INT32_MAX));
    sockaddr_in from{};
    int fromLen = sizeof from;
    int got = recvfrom(s, static_cast<char *>(buffer), length, 0,
                       reinterpret_cast<sockaddr *>(&from), &fromLen);
    // A datagram longer than the buffer is cut to it, as on Linux.
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE)
        got = length;
    // An empty queue ends here too, with *received and *sender untouched.
    if (got == SOCKET_ERROR)
        return 0;
    *received = got;
    *sender = ntohl(from.sin_addr.s_addr);
    return got > 0 ? 1 : 0;
}
