// Sessions: sequences of exported calls on real connections to a device in
// this process whose answers, their timing and its sample datagrams all come
// from the input. So the reply parsing of every function, the switch into
// and out of streaming, the receiver and the close path are explored
// together, in any order.
//
// Input: [n] [n bytes of calls] [the device's script...]
//   calls:  one byte per call: an entry of the table of exported calls
//           (TavoClose ends the connection; the next call opens a new one),
//           with the axis or port and the caller buffer sizes from the next
//           byte.
//   script: one answer per request, read in turn: a kind byte and an extra
//           byte, then what the kind needs (payload length and bytes,
//           packages, a delay of up to 7 ms against a time-out of 3 ms,
//           datagrams to the announced stream port). When the script runs
//           out, every request
//           gets an empty answer.
// Every call must return without writing outside the caller's buffers and
// leave a link status of 0 to 4; TavoClose frees everything (the leak
// checker sees it) and nothing hangs (libFuzzer's -timeout).
#include "../tests/reliability/api_calls.h"
#include "cmdtcp.h"
#include "connection_record.h"
#include "exported.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using reliability::ApiCall;

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "fuzz_session: %s\n", what);
    std::abort();
}

constexpr uint32_t kReplyBit = 0x80000000u;
constexpr uint32_t kSetStreamDestination = 929;
constexpr int32_t kSocketTimeoutMs = 3;

void PutU32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFrame(std::vector<uint8_t> &out, uint32_t code, uint32_t length, uint32_t counter,
              const std::vector<uint8_t> &payload)
{
    PutU32(out, code);
    PutU32(out, length);
    PutU32(out, counter);
    out.insert(out.end(), payload.begin(), payload.end());
}

// The device's script of one input, read by the device thread.
class Script {
public:
    void Set(const uint8_t *data, size_t size)
    {
        std::lock_guard lock(mu_);
        bytes_.assign(data, data + size);
        at_ = 0;
    }
    uint8_t Byte()
    {
        std::lock_guard lock(mu_);
        return at_ < bytes_.size() ? bytes_[at_++] : 0;
    }
    bool Empty()
    {
        std::lock_guard lock(mu_);
        return at_ >= bytes_.size();
    }
    std::vector<uint8_t> Bytes(size_t n)
    {
        std::vector<uint8_t> out(n, 0);
        for (uint8_t &b : out)
            b = Byte();
        return out;
    }

private:
    std::mutex mu_;
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

bool ReadExactly(int fd, uint8_t *into, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::recv(fd, into, n, 0);
        if (got <= 0)
            return false;
        into += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

void SendAll(int fd, const std::vector<uint8_t> &bytes, size_t from, size_t to)
{
    while (from < to) {
        const ssize_t n = ::send(fd, bytes.data() + from, to - from, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        from += static_cast<size_t>(n);
    }
}

// A device on <address>:1050 that serves one connection at a time.
class Device {
public:
    Device()
    {
        // An address of this process's own, so parallel runs never meet.
        const auto pid = static_cast<uint32_t>(::getpid());
        address_ = (127u << 24) | ((1 + pid % 250) << 16) | ((pid / 250 % 250) << 8) | 99u;
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa = Endpoint(1050);
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
            ::listen(listener_, 4) != 0)
            Fail("cannot listen on port 1050 (is another device on this address?)");
        udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sa = Endpoint(0);
        if (::bind(udp_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
            Fail("cannot bind the device's UDP socket");
        std::thread([this] { Serve(); }).detach();
    }
    uint32_t Address() const { return address_; }
    Script &ScriptOf() { return script_; }
    // Waits until the device has seen `n` connections end, so that no
    // answer to an earlier input takes from the next input's script.
    void WaitForEnded(uint64_t n) const
    {
        for (int i = 0; i < 2000 && ended_.load() < n; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }

private:
    sockaddr_in Endpoint(uint16_t port) const
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(address_);
        return sa;
    }

    void Serve()
    {
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            for (;;) {
                uint8_t header[12];
                if (!ReadExactly(fd, header, sizeof header))
                    break;
                uint32_t field[3];
                std::memcpy(field, header, sizeof field);
                if (field[1] < 12 || field[1] > 1600)
                    break;
                std::vector<uint8_t> payload(field[1] - 12);
                if (!ReadExactly(fd, payload.data(), payload.size()))
                    break;
                if (field[0] == kSetStreamDestination && payload.size() >= 6) {
                    uint32_t ip = 0;
                    uint16_t port = 0;
                    std::memcpy(&ip, payload.data(), 4);
                    std::memcpy(&port, payload.data() + 4, 2);
                    stream_ = {};
                    stream_.sin_family = AF_INET;
                    stream_.sin_port = htons(port);
                    stream_.sin_addr.s_addr = htonl(ip);
                }
                if (!Answer(fd, field[0], field[2]))
                    break;
            }
            ::close(fd);
            ended_.fetch_add(1);
        }
    }

    void SendDatagrams(uint8_t count)
    {
        for (uint8_t i = 0; i < count && stream_.sin_port != 0; ++i) {
            // Mostly the device's 50 bytes, sometimes any other length.
            const uint8_t shape = script_.Byte();
            const size_t length = shape < 224 ? 50 : shape - 200u;
            const std::vector<uint8_t> bytes = script_.Bytes(length);
            ::sendto(udp_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&stream_),
                     sizeof stream_);
        }
    }

    // One answer to the request {code, counter}; false ends the connection.
    bool Answer(int fd, uint32_t code, uint32_t counter)
    {
        if (script_.Empty()) {
            std::vector<uint8_t> out;
            PutFrame(out, code | kReplyBit, 12, counter, {});
            SendAll(fd, out, 0, out.size());
            return true;
        }
        const uint8_t kind = script_.Byte();
        const uint8_t extra = script_.Byte();
        SendDatagrams(extra >> 6);
        // Bit 5 of extra with bit 6 of kind: late, by up to 7 ms (the
        // waits are what makes an input slow, so they are the rarer case).
        const bool late = (extra & 0x20) && (kind & 0x40);
        if (late)
            std::this_thread::sleep_for(std::chrono::milliseconds(extra & 0x07));
        const auto payload = [&] {
            const size_t n = script_.Byte();
            return script_.Bytes((kind & 0x80) ? n * 6 : n);
        };
        std::vector<uint8_t> out;
        switch (kind % 16) {
        default: { // the answer
            const auto p = payload();
            PutFrame(out, code | kReplyBit, static_cast<uint32_t>(12 + p.size()), counter, p);
            break;
        }
        case 4: // an error frame
            PutFrame(out, (extra & 1) ? 0xC0000001u : 0xC0000000u, 12, counter, {});
            break;
        case 5: { // a frame with another counter first
            const auto p = payload();
            const auto len = static_cast<uint32_t>(12 + p.size());
            PutFrame(out, code | kReplyBit, len, counter - 1 - (extra & 3), p);
            PutFrame(out, code | kReplyBit, len, counter, p);
            break;
        }
        case 6: { // packages with consecutive counters
            const uint8_t packages = 1 + (extra & 3);
            for (uint8_t k = 0; k < packages; ++k) {
                const auto p = payload();
                PutFrame(out, code | kReplyBit, static_cast<uint32_t>(12 + p.size()), counter + k,
                         p);
            }
            break;
        }
        case 7: { // a frame announcing more than comes, or another code
            const auto p = payload();
            const uint32_t wrong = script_.Byte();
            PutFrame(out, (extra & 2) ? code | kReplyBit : wrong << 4,
                     (extra & 2) ? static_cast<uint32_t>(12 + p.size() + wrong) : 12 + p.size(),
                     counter, p);
            break;
        }
        case 8: // no answer
            return true;
        case 9: // the end of the connection
            return false;
        }
        // Bit 4: the answer goes out in two pieces, for a late answer the
        // second one after the library's time-out.
        if (extra & 0x10) {
            const size_t cut = std::min<size_t>(out.size(), 1 + (kind >> 3) % 16);
            SendAll(fd, out, 0, cut);
            if (late)
                std::this_thread::sleep_for(std::chrono::milliseconds(kSocketTimeoutMs + 2));
            SendAll(fd, out, cut, out.size());
        } else {
            SendAll(fd, out, 0, out.size());
        }
        return true;
    }

    uint32_t address_ = 0;
    int listener_ = -1;
    int udp_ = -1;
    sockaddr_in stream_{};
    Script script_;
    std::atomic<uint64_t> ended_{0};
};

Device &TheDevice()
{
    static Device *device = new Device();
    return *device;
}

// The calls of a session: the whole table but TavoSetTimeout (a session
// keeps its short time-out, so that silent answers stay cheap).
const std::vector<const ApiCall *> &Calls()
{
    static const std::vector<const ApiCall *> calls = [] {
        std::vector<const ApiCall *> v;
        for (const ApiCall &c : reliability::ApiCalls())
            if (std::string(c.name) != "TavoSetTimeout")
                v.push_back(&c);
        return v;
    }();
    return calls;
}

constexpr size_t kBulkSizes[] = {0, 1, 48, 100, 1401, 4201, 1588, 2000};

struct Session {
    int32_t Handle = 0;
    int32_t Axes[3] = {};
    int32_t Ports[8] = {};

    bool Open(uint32_t address)
    {
        if (TavoOpenNoIFCheck(address, &Handle, 1000, nullptr, 0) != 0)
            return false;
        Connection *conn = nullptr;
        if (Tavo_LookupConnection(Handle, &conn) != 0)
            Fail("an opened handle is not found");
        TCP_SetTimeout(&conn->Link, kSocketTimeoutMs);
        uint32_t made = 0;
        uint32_t outputs = 0;
        TavoGetAxis(Handle, Axes, 3, &made);
        TavoGetIO(Handle, Ports, 4, &made, Ports + 4, 4, &outputs);
        return true;
    }
    int32_t LinkStatus() const
    {
        int32_t status = 0;
        TavoGetConnectionStatus(Handle, &status);
        return status;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t callBytes = std::min<size_t>(data[0], size - 1);
    const uint8_t *calls = data + 1;
    Device &device = TheDevice();
    device.ScriptOf().Set(calls + callBytes, size - 1 - callBytes);

    static uint64_t opened = 0;
    Session session;
    int opens = 0;
    for (size_t i = 0; i < callBytes; i += 2) {
        if (session.Handle == 0) {
            if (opens++ == 4 || !session.Open(device.Address()))
                break;
            ++opened;
        }
        const ApiCall &call = *Calls()[calls[i] % Calls().size()];
        const uint8_t arg = i + 1 < callBytes ? calls[i + 1] : 0;
        int32_t handle = session.Handle;
        if (call.kind == reliability::HandleKind::Axis)
            handle = session.Axes[arg % 3];
        else if (call.kind == reliability::HandleKind::Port)
            handle = session.Ports[arg % 8];
        reliability::Outputs out(arg & 0x3F, kBulkSizes[(arg >> 5) % std::size(kBulkSizes)]);
        call.call(handle, out);
        if (!out.intact()) {
            std::fprintf(stderr, "%s wrote outside a caller's buffer\n", call.name);
            std::abort();
        }
        if (std::string(call.name) == "TavoClose") {
            session.Handle = 0;
            continue;
        }
        const int32_t status = session.LinkStatus();
        if (status < LinkStatus_Ok || status > LinkStatus_Error) {
            std::fprintf(stderr, "%s left link status %d\n", call.name, status);
            std::abort();
        }
    }
    if (session.Handle != 0)
        TavoClose(session.Handle);
    device.WaitForEnded(opened);
    return 0;
}
