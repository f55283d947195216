// Raw-socket baselines: what the machine does for the same work without the
// library. Blocking BSD sockets on loopback addresses.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace tavobench {

// The request of GetPosition for axis 0, as the library sends it.
inline constexpr uint32_t kGetPositionCode = 1281;
inline constexpr int kGetPositionRequestSize = 13;

// A TCP client of a device's command port (no-delay set, like the library).
class RawClient {
public:
    explicit RawClient(uint32_t address, uint16_t port = 1050);
    ~RawClient();
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    // One GetPosition exchange: the request out, then receives until the
    // whole reply frame is in. Returns the reply's length, 0 on failure.
    int GetPosition();

private:
    int fd_ = -1;
    uint32_t counter_ = 1;
};

// A server on address:port that answers each 13-byte request frame with a
// frame of `replySize` bytes carrying its counter: the least a device can do.
class EchoServer {
public:
    EchoServer(uint32_t address, uint16_t port, int replySize);
    ~EchoServer();
    EchoServer(const EchoServer &) = delete;
    EchoServer &operator=(const EchoServer &) = delete;

private:
    void Serve();
    int listen_ = -1;
    int client_ = -1;
    int replySize_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A UDP socket bound to address (port chosen by the system) with the
// library's receive buffer size; its port is Port(). The receive time-out
// is 10 ms so that loops around it end by themselves.
class RawUdp {
public:
    explicit RawUdp(uint32_t address, int receiveBuffer = 131072);
    ~RawUdp();
    RawUdp(const RawUdp &) = delete;
    RawUdp &operator=(const RawUdp &) = delete;
    int Fd() const { return fd_; }
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

} // namespace tavobench
