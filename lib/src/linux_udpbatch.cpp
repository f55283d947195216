// Receiving datagrams in batches on Linux: recvmmsg without blocking, so
// that one system call takes many datagrams instead of one query of the
// bytes waiting and one receive per datagram.
#include "platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Datagrams per system call; larger requests are taken in several calls.
constexpr int32_t kChunk = 64;

} // namespace

int32_t Tavo_ReceiveUDPBatch(TavoSocket udpSocket, uint8_t *buffers, uint32_t bufferLength,
                             int32_t count, TavoDatagramInfo *datagrams)
{
    mmsghdr messages[kChunk];
    iovec vectors[kChunk];
    sockaddr_in senders[kChunk];
    int32_t taken = 0;
    while (taken < count) {
        const int32_t want = count - taken < kChunk ? count - taken : kChunk;
        for (int32_t i = 0; i < want; ++i) {
            vectors[i].iov_base = buffers + static_cast<size_t>(taken + i) * bufferLength;
            vectors[i].iov_len = bufferLength;
            senders[i] = sockaddr_in{};
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_name = &senders[i];
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        // MSG_TRUNC makes each length the datagram's full size, which is what
        // the bytes-waiting query would have said before it; the data beyond
        // the buffer is cut. An empty datagram is taken like any other.
        int got;
        do {
            got = ::recvmmsg(udpSocket, messages, static_cast<unsigned>(want),
                             MSG_DONTWAIT | MSG_TRUNC, nullptr);
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            break;
        for (int32_t i = 0; i < got; ++i) {
            TavoDatagramInfo &d = datagrams[taken + i];
            const uint32_t full = messages[i].msg_len;
            d.Waiting = static_cast<int32_t>(full);
            d.Received = static_cast<int32_t>(full < bufferLength ? full : bufferLength);
            d.Sender = ntohl(senders[i].sin_addr.s_addr);
        }
        taken += got;
        if (got < want)
            break;
    }
    return taken;
}
