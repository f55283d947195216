// Waiting for datagrams without a timer on Windows. select() waits on
// sockets only, so the wake-up signal is a loopback datagram socket
// connected to itself: a stop request sends it one byte. A signal beats
// datagrams that are waiting, which stay for the next wait.
#include "win32_sockets.h"

#include "tavolink.h"

#include <algorithm>

namespace {

SOCKET WakeSocket(const TavoWakeEvent *event)
{
    return static_cast<SOCKET>(event->Native);
}

bool ConnectToItself(SOCKET s)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof sa;
    u_long nonBlocking = 1;
    return bind(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0 &&
           getsockname(s, reinterpret_cast<sockaddr *>(&sa), &len) == 0 &&
           connect(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0 &&
           ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

// Takes every pending signal, so that one wait consumes them all.
void Drain(SOCKET s)
{
    char bytes[64];
    while (recv(s, bytes, sizeof bytes, 0) > 0) {
    }
}

} // namespace

uint32_t Tavo_CreateWakeEvent(TavoWakeEvent *event, TavoSocket, int32_t waitMs)
{
    *event = TavoWakeEvent{};
    if (Tavo_StartWinSock() != 0)
        return 1;
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return 1;
    if (!ConnectToItself(s)) {
        closesocket(s);
        return 1;
    }
    event->Native = static_cast<intptr_t>(s);
    event->WaitMs = waitMs;
    event->Open = 1;
    return 0;
}

void Tavo_SignalWakeEvent(TavoWakeEvent *event)
{
    if (!event->Open)
        return;
    // A send that fails on a full queue leaves signals pending already.
    const char one = 1;
    send(WakeSocket(event), &one, 1, 0);
}

void Tavo_FreeWakeEvent(TavoWakeEvent *event)
{
    if (event->Open)
        closesocket(WakeSocket(event));
    *event = TavoWakeEvent{};
}

// Winsock has no receive that also watches another socket: select on both,
// then the batch receive when the UDP socket is readable.
int32_t Tavo_WaitReceiveUDPBatch(TavoSocket udpSocket, TavoWakeEvent *event, uint8_t *buffers,
                                 uint32_t bufferLength, int32_t count, TavoDatagramInfo *datagrams,
                                 bool senders)
{
    const SOCKET s = Tavo_NativeSocket(udpSocket);
    const bool withWake = event != nullptr && event->Open;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    if (withWake)
        FD_SET(WakeSocket(event), &readable);
    const int32_t ms = event != nullptr ? std::max<int32_t>(event->WaitMs, 0) : 0;
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &tv) <= 0)
        return 0;
    if (withWake && FD_ISSET(WakeSocket(event), &readable)) {
        Drain(WakeSocket(event));
        return 0;
    }
    if (!FD_ISSET(s, &readable))
        return 0;
    return Tavo_ReceiveUDPBatch(udpSocket, buffers, bufferLength, count, datagrams, senders);
}

uint32_t Tavo_GetPeerAddress(TavoSocket socket, uint32_t *address)
{
    sockaddr_in peer{};
    int len = sizeof peer;
    if (getpeername(Tavo_NativeSocket(socket), reinterpret_cast<sockaddr *>(&peer), &len) != 0 ||
        peer.sin_family != AF_INET)
        return Tavo_CantOpenSocket;
    *address = ntohl(peer.sin_addr.s_addr);
    return 0;
}
