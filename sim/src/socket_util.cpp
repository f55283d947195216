/*
 * Wraps IPv4 socket calls and keeps no state: addresses and ports come in host order, and
 * MakeAddress turns them to network order, also for the bind in OpenUdpFrom.
 */
#include "socket_util.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavosim::detail {

sockaddr_in MakeAddress(uint32_t ip, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(ip);
    return a;
}

bool SendAll(int fd, const uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // send may take only a part: if 30 of 50 bytes go, the next pass starts at byte 30 with 20
        // left.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void CloseWithReset(int fd)
{
    linger l{};
    l.l_onoff = 1;
    l.l_linger = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
}

int OpenUdpFrom(uint32_t ip)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in a = MakeAddress(ip, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        // close may overwrite errno, so the bind error is kept across it for the caller.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

std::string ErrnoText(int err)
{
    return std::strerror(err);
}

} // namespace tavosim::detail
