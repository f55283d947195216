// The receiver's wake-up on Linux: the receiver blocks in recvmmsg on its
// UDP socket (linux_udpbatch.cpp) without a time-out, and a stop shuts that
// socket down for reading. The datagrams already queued are still taken;
// after them every receive returns at once with empty ones. Unlike a
// datagram sent to the socket, the shutdown cannot be lost to a full queue
// or a firewall, so the wait needs no time-out as a second line: a wait
// with one arms a timer each time, which cost the receiver about a tenth of
// its time per datagram at 10 kHz on a virtual machine.
#include "platform.h"

#include "tavolink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

uint32_t Tavo_CreateWakeEvent(TavoWakeEvent *event, TavoSocket udpSocket, int32_t waitMs)
{
    *event = TavoWakeEvent{};
    // No time-out, and none left from an earlier user of the socket.
    const timeval none{0, 0};
    if (setsockopt(udpSocket, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none) != 0)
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
