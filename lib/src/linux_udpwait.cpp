// Waiting for datagrams without a timer on Linux: poll on the UDP socket and
// an eventfd that a stop request signals.
#include "platform.h"

#include "tavolink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

uint32_t Tavo_CreateWakeEvent(TavoWakeEvent *event)
{
    *event = TavoWakeEvent{};
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return 1;
    event->Native = fd;
    event->Open = 1;
    return 0;
}

void Tavo_SignalWakeEvent(TavoWakeEvent *event)
{
    if (!event->Open)
        return;
    const eventfd_t one = 1;
    // The counter only saturates after 2^64 - 2 signals; a failed write
    // means a signal is already pending.
    const ssize_t written = ::write(static_cast<int>(event->Native), &one, sizeof one);
    (void)written;
}

void Tavo_FreeWakeEvent(TavoWakeEvent *event)
{
    if (event->Open)
        ::close(static_cast<int>(event->Native));
    *event = TavoWakeEvent{};
}

int Tavo_WaitForUDPDataOrWake(TavoSocket udpSocket, TavoWakeEvent *event, int32_t timeoutUs)
{
    pollfd p[2] = {{udpSocket, POLLIN, 0}, {-1, POLLIN, 0}};
    nfds_t count = 1;
    if (event != nullptr && event->Open) {
        p[1].fd = static_cast<int>(event->Native);
        count = 2;
    }
    const int timeoutMs = timeoutUs <= 0 ? 0 : (timeoutUs + 999) / 1000;
    if (::poll(p, count, timeoutMs) <= 0)
        return 0;
    if (count == 2 && (p[1].revents & POLLIN)) {
        eventfd_t value = 0;
        const ssize_t got = ::read(p[1].fd, &value, sizeof value);
        (void)got;
        return 2;
    }
    return (p[0].revents & POLLIN) ? 1 : 0;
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
