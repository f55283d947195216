// The datagram path: datagrams of any length from the device and from
// other senders arrive on the stream socket, the receiver thread stores
// them in a small FIFO that overflows, and the caller reads them converted
// and raw, counts and clears them, in any order.
//
// Input: a program of one-byte operations with their arguments:
//   0 L  datagram of length L (251..255: 256..296)    3 n  converted read of n % 8
//   1    50-byte datagram from another sender     4    count (at most 39)
//   2 n  raw read of n % 8                        5    clear
//   6    50-byte datagram from the device         7    backlog query
// Checks: only the device's 50-byte datagrams are ever read, in the order
// sent, each converted exactly; no read writes past its entries.
#include "bare_connection.h"

#include "fifo.h"
#include "receiver.h"
#include "tavolink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kDevice = 0x7F000001;      // 127.0.0.1
constexpr uint32_t kOtherSender = 0x7F000002; // 127.0.0.2
constexpr int32_t kFifoBytes = 2000;          // 39 entries of 50 bytes
// Marks of datagrams that must never be read.
constexpr uint32_t kForeign = 0x80000000u;   // from another sender
constexpr uint32_t kWrongSize = 0x40000000u; // not 50 bytes long

[[noreturn]] void Broken(const char *what)
{
    std::fprintf(stderr, "datagram path: %s\n", what);
    std::abort();
}

int UdpSocket(uint32_t address, sockaddr_in *bound)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        Broken("cannot open a UDP socket on the loopback");
    if (bound)
        *bound = a;
    return fd;
}

struct Stream {
    tavofuzz::BareConnection *Bare;
    sockaddr_in Target;
    int Device;
    int Other;
};

Stream &TheStream()
{
    static Stream s = [] {
        Stream st{};
        st.Bare = &tavofuzz::TheConnection();
        Connection &c = *st.Bare->Conn;
        c.Link.UdpSocket = UdpSocket(kDevice, &st.Target);
        c.DeviceAddress = kDevice;
        st.Device = UdpSocket(kDevice, nullptr);
        st.Other = UdpSocket(kOtherSender, nullptr);
        if (Tavo_CreateFIFO(&c.Fifo, kFifoBytes, 50) != 0 || Tavo_StartReceiver(c) != 0)
            Broken("cannot start the receiver");
        c.SoftRTActive = 1;
        return st;
    }();
    return s;
}

// Returns when the receiver has stored everything sent so far: the socket
// holds no datagram (an empty one included, which a byte count would not
// show), and the receiver reads only while it holds FifoLock.
void Settle(Stream &s)
{
    for (;;) {
        pollfd p{s.Bare->Conn->Link.UdpSocket, POLLIN, 0};
        if (::poll(&p, 1, 0) == 0)
            break;
        ::usleep(20);
    }
    TavoLockGuard guard(s.Bare->Conn->FifoLock);
}

// The converted entry of a raw one, field by field.
void Convert(const uint8_t *raw, uint8_t *out)
{
    std::memcpy(out, raw, 2);
    for (int g = 0; g < 3; ++g) {
        const uint8_t *r = raw + 2 + 16 * g;
        uint8_t *o = out + 2 + 18 * g;
        std::memcpy(o, r, 2);
        int64_t v = 0;
        for (int i = 5; i >= 0; --i)
            v = (v << 8) | r[2 + i];
        if (r[7] & 0x80)
            v -= int64_t{1} << 48;
        std::memcpy(o + 2, &v, 8);
        std::memcpy(o + 10, r + 8, 8);
    }
}

// Every datagram carries a sequence number in its first four bytes and a
// pattern derived from it, so that an entry tells which datagram it is.
// The numbers run on across inputs: a datagram that the loopback delivers
// only after the next input has begun (under load, delivery may lag behind
// the send) is still recognised, and its number is lower than any of the
// new input's.
uint32_t gNext = 1;

void Fill(uint8_t *datagram, size_t length, uint32_t seq)
{
    for (size_t i = 0; i < length; ++i)
        datagram[i] = static_cast<uint8_t>(i * 13 + seq);
    std::memcpy(datagram, &seq, length < 4 ? length : 4);
}

struct Checker {
    uint32_t LastRead = 0;

    // The datagram an entry came from; aborts when it is one that must
    // have been dropped or when entries come out of order.
    std::vector<uint8_t> DatagramOf(const uint8_t *entry)
    {
        uint32_t seq = 0;
        std::memcpy(&seq, entry, 4);
        if ((seq & (kForeign | kWrongSize)) || seq >= gNext)
            Broken("read a datagram that must have been dropped");
        if (seq <= LastRead)
            Broken("read datagrams out of order");
        LastRead = seq;
        std::vector<uint8_t> datagram(50);
        Fill(datagram.data(), 50, seq);
        return datagram;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Stream &s = TheStream();
    Connection &c = *s.Bare->Conn;
    const int32_t h = s.Bare->Handle;
    Settle(s);
    {
        TavoLockGuard guard(c.FifoLock);
        Tavo_ClearFIFO(&c.Fifo);
        c.Fifo.OverflowFlag = 0;
    }
    Checker check;
    uint8_t datagram[300];
    std::vector<uint8_t> out(8 * 56 + 64);
    for (size_t at = 0; at < size;) {
        const uint8_t op = data[at++] % 8;
        const uint8_t arg = at < size ? data[at] : 0;
        uint32_t entries = 0;
        switch (op) {
        case 0:
        case 6:
        case 1: {
            // 251..255 stand for datagrams longer than the receiver's buffer.
            size_t length = op != 0 ? 50 : arg > 250 ? 256 + (arg - 251) * 10u : arg;
            if (op == 0)
                ++at;
            const uint32_t seq =
                gNext++ | (op == 1 ? kForeign : 0) | (length != 50 ? kWrongSize : 0);
            Fill(datagram, length, seq);
            ::sendto(op == 1 ? s.Other : s.Device, datagram, length, 0,
                     reinterpret_cast<const sockaddr *>(&s.Target), sizeof s.Target);
            break;
        }
        case 2:
        case 3: {
            ++at;
            const uint32_t n = arg % 8;
            const size_t entrySize = op == 2 ? 50 : 56;
            Settle(s);
            std::fill(out.begin(), out.end(), 0xA5);
            const uint32_t r = op == 2 ? TavoReadFIFODataRaw(h, out.data(), n, &entries, 0)
                                       : TavoReadFIFOData(h, out.data(), n, &entries, 0);
            if (r != 0 && r != Tavo_FIFOOverflow)
                Broken("a FIFO read failed");
            if (entries > n)
                Broken("read more entries than asked for");
            for (size_t i = entries * entrySize + (r ? entrySize : 0); i < out.size(); ++i)
                if (out[i] != 0xA5)
                    Broken("a read wrote past its entries");
            for (uint32_t i = 0; i < entries; ++i) {
                const uint8_t *entry = out.data() + i * entrySize;
                const std::vector<uint8_t> raw = check.DatagramOf(entry);
                uint8_t expected[56];
                if (op == 2)
                    std::memcpy(expected, raw.data(), 50);
                else
                    Convert(raw.data(), expected);
                if (std::memcmp(entry, expected, entrySize) != 0)
                    Broken("an entry differs from its datagram");
            }
            break;
        }
        case 4: {
            Settle(s);
            int32_t count = -1;
            TavoFIFOEntryCount(h, &count);
            if (count < 0 || count > kFifoBytes / 50 - 1)
                Broken("impossible entry count");
            break;
        }
        case 5:
            Settle(s);
            TavoClearFIFO(h);
            break;
        default: {
            int32_t backlog = -1;
            TavoGetUDPMaxBytes(h, &backlog);
            if (backlog < 0)
                Broken("negative backlog");
        }
        }
    }
    return 0;
}
