// Receiving datagrams in batches on Linux: one recvmmsg takes many
// datagrams instead of one query of the bytes waiting and one receive per
// datagram. The receiver's wait is the same call blocking for the first
// datagram, so that a wake-up costs one system call.
#include "platform.h"

#include <arpa/inet.h>
#include <cerrno>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Datagrams per system call; larger requests are taken in several calls.
constexpr int32_t kChunk = 64;

// The message headers of one system call. The receiver thread asks for the
// same slots pass after pass, so a thread keeps the headers it built for
// its last slots and resets only what the kernel wrote into them (the
// address lengths of the datagrams taken); other slots are set up afresh.
struct Headers {
    mmsghdr Messages[kChunk];
    iovec Vectors[kChunk];
    sockaddr_in Senders[kChunk];
    const uint8_t *Slots = nullptr;
    uint32_t Length = 0;
    bool WithSenders = true;
    int32_t Ready = 0; // headers built for Slots, Length and WithSenders
    int32_t Used = 0;  // headers the kernel wrote into at the last call

    void Prepare(uint8_t *slots, uint32_t length, bool senders, int32_t want)
    {
        if (slots != Slots || length != Length || senders != WithSenders) {
            Slots = slots;
            Length = length;
            WithSenders = senders;
            Ready = 0;
            Used = 0;
        }
        const socklen_t nameLength = senders ? sizeof(sockaddr_in) : 0;
        for (int32_t i = 0; i < Used; ++i)
            Messages[i].msg_hdr.msg_namelen = nameLength;
        for (int32_t i = Ready; i < want; ++i) {
            Vectors[i].iov_base = slots + static_cast<size_t>(i) * length;
            Vectors[i].iov_len = length;
            Messages[i] = mmsghdr{};
            Messages[i].msg_hdr.msg_name = senders ? &Senders[i] : nullptr;
            Messages[i].msg_hdr.msg_namelen = nameLength;
            Messages[i].msg_hdr.msg_iov = &Vectors[i];
            Messages[i].msg_hdr.msg_iovlen = 1;
        }
        if (want > Ready)
            Ready = want;
        Used = 0;
    }
};

thread_local Headers t_headers;

} // namespace

namespace {

// Takes up to `count` datagrams; with `wait` the first call blocks until
// one comes, the socket is shut down for reading or the socket's receive
// time-out passes.
int32_t Receive(TavoSocket udpSocket, uint8_t *buffers, uint32_t bufferLength, int32_t count,
                TavoDatagramInfo *datagrams, bool senders, bool wait)
{
    Headers &h = t_headers;
    mmsghdr *messages = h.Messages;
    const sockaddr_in *addresses = h.Senders;
    int32_t taken = 0;
    while (taken < count) {
        const int32_t want = count - taken < kChunk ? count - taken : kChunk;
        h.Prepare(buffers + static_cast<size_t>(taken) * bufferLength, bufferLength, senders, want);
        // MSG_TRUNC makes each length the datagram's full size, which is what
        // the bytes-waiting query would have said before it; the data beyond
        // the buffer is cut. An empty datagram is taken like any other.
        // MSG_WAITFORONE blocks for the first datagram only.
        const int flags = MSG_TRUNC | (wait && taken == 0 ? MSG_WAITFORONE : MSG_DONTWAIT);
        int got;
        do {
            got = ::recvmmsg(udpSocket, messages, static_cast<unsigned>(want), flags, nullptr);
        } while (got < 0 && errno == EINTR && !wait);
        if (got <= 0)
            break;
        h.Used = got;
        for (int32_t i = 0; i < got; ++i) {
            TavoDatagramInfo &d = datagrams[taken + i];
            const uint32_t full = messages[i].msg_len;
            d.Waiting = static_cast<int32_t>(full);
            d.Received = static_cast<int32_t>(full < bufferLength ? full : bufferLength);
            d.Sender = senders ? ntohl(addresses[i].sin_addr.s_addr) : 0;
        }
        taken += got;
        if (got < want)
            break;
    }
    return taken;
}

} // namespace

int32_t Tavo_ReceiveUDPBatch(TavoSocket udpSocket, uint8_t *buffers, uint32_t bufferLength,
                             int32_t count, TavoDatagramInfo *datagrams, bool senders)
{
    return Receive(udpSocket, buffers, bufferLength, count, datagrams, senders, false);
}

// The event's signal shuts this socket down for reading, and its time-out
// is the socket's receive time-out (linux_udpwait.cpp), so the wait is the
// receive itself. An interrupted wait returns 0 like a time-out.
int32_t Tavo_WaitReceiveUDPBatch(TavoSocket udpSocket, TavoWakeEvent *, uint8_t *buffers,
                                 uint32_t bufferLength, int32_t count, TavoDatagramInfo *datagrams,
                                 bool senders)
{
    return Receive(udpSocket, buffers, bufferLength, count, datagrams, senders, true);
}

// A classic socket filter, which the kernel runs on each datagram before it
// queues it; it sees the IP header at SKF_NET_OFF.
int Tavo_FilterUDPSender(TavoSocket udpSocket, uint32_t sender)
{
    constexpr uint32_t kIpSource = 12; // offset of the source address in the IPv4 header
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_NET_OFF) + kIpSource),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, sender, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu), // keep all of it
        BPF_STMT(BPF_RET | BPF_K, 0),           // drop
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (setsockopt(udpSocket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0)
        return 0;
    // What came before the filter may be anyone's. The bound keeps a flood
    // that came before it from holding the caller here.
    constexpr int kMostQueued = 4096;
    uint8_t scrap = 0;
    for (int i = 0; i < kMostQueued; ++i)
        if (::recv(udpSocket, &scrap, sizeof scrap, MSG_DONTWAIT | MSG_TRUNC) < 0)
            break;
    return 1;
}
