// Small socket helpers shared by the server, the UDP senders and the tests' peers.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavosim::detail {

sockaddr_in MakeAddress(uint32_t hostOrderIp, uint16_t port);
// Sends all bytes (MSG_NOSIGNAL); false when the connection failed.
bool SendAll(int fd, const uint8_t *data, std::size_t size);
// Closes with SO_LINGER 0, so that the peer sees a reset.
void CloseWithReset(int fd);
// A UDP socket bound to `hostOrderIp`, any port; -1 on failure (errno set).
int OpenUdpFrom(uint32_t hostOrderIp);
std::string ErrnoText(int err);

} // namespace tavosim::detail
