// The receiver's wake-up on Linux: the receiver blocks in recvmmsg on its
// UDP socket (linux_udpbatch.cpp), and a stop shuts that socket down for
// reading. The datagrams already queued are still taken; after them every
// receive returns at once with empty ones. Unlike a datagram sent to the
// socket, the shutdown cannot be lost to a full queue or a firewall. The
// wait is still bounded by the socket's receive time-out: on some kernels
// a blocking UDP receive now and then sleeps on while a datagram waits on
// its socket (seen on a 6.18 virtual machine, with recv and recvmmsg
// alike), and the time-out then takes that datagram, and a stop, late
// rather than never.
#include "platform.h"

#include "tavolink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

uint32_t Tavo_CreateWakeEvent(TavoWakeEvent *event, TavoSocket udpSocket, int32_t waitMs)
{
    *event = TavoWakeEvent{};
    const timeval wait{waitMs / 1000, static_cast<suseconds_t>(waitMs % 1000) * 1000};
    if (setsockopt(udpSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
        return 1;
    event->Native = udpSocket;
    event->WaitMs = waitMs;
    event->Open = 1;
    return 0;
}

void Tavo_SignalWakeEvent(TavoWakeEvent *event)
{
    if (!event->Open)
        return;
    // An unconnected socket answers ENOTCONN, but is shut down all the same
    // and its waiting receive woken.
    ::shutdown(static_cast<int>(event->Native), SHUT_RD);
}

void Tavo_FreeWakeEvent(TavoWakeEvent *event)
{
    *event = TavoWakeEvent{};
}

uint32_t Tavo_GetPeerAddress(TavoSocket socket, uint32_t *address)
{
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &len) != 0 ||
        peer.sin_family != AF_INET)
        return Tavo_CantOpenSocket;
    *address = ntohl(peer.sin_addr.s_addr);
    return 0;
}
