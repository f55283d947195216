// The receiver's wake-up on Linux: the receiver blocks in recvmmsg on its
// UDP socket (linux_udpbatch.cpp), and a stop request sends that socket an
// empty datagram from a socket connected to it. The wait's bound is the UDP
// socket's receive time-out.
#include "platform.h"

#include "tavolink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

uint32_t Tavo_CreateWakeEvent(TavoWakeEvent *event, TavoSocket udpSocket, int32_t waitMs)
{
    *event = TavoWakeEvent{};
    sockaddr_in target{};
    socklen_t len = sizeof target;
    if (getsockname(udpSocket, reinterpret_cast<sockaddr *>(&target), &len) != 0 ||
        target.sin_family != AF_INET)
        return 1;
    // A socket bound to every interface is reached through the loopback one.
    if (target.sin_addr.s_addr == htonl(INADDR_ANY))
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval wait{waitMs / 1000, static_cast<suseconds_t>(waitMs % 1000) * 1000};
    if (setsockopt(udpSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
        return 1;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        ::close(fd);
        return 1;
    }
    event->Native = fd;
    event->WaitMs = waitMs;
    event->Open = 1;
    return 0;
}

void Tavo_SignalWakeEvent(TavoWakeEvent *event)
{
    if (!event->Open)
        return;
    // A send that fails finds the socket's queue full: the receiver is not
    // blocked then, and sees the stop request at its next datagram.
    const ssize_t sent = ::send(static_cast<int>(event->Native), "", 0, 0);
    (void)sent;
}

void Tavo_FreeWakeEvent(TavoWakeEvent *event)
{
    if (event->Open)
        ::close(static_cast<int>(event->Native));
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
