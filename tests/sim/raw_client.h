// A plain TCP/UDP peer for the device tests: frames in and out with
// deadlines, and nothing of the client library.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tavosim/frame.h"

namespace simtest {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

class RawClient {
public:
    explicit RawClient(const std::string &address, uint16_t port = tavosim::kCommandPort);
    ~RawClient();
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return fd_ >= 0; }
    bool sendRaw(const Bytes &bytes);
    bool send(uint32_t code, uint32_t counter, const Bytes &payload = {});
    // The next frame, or nothing when none came within the timeout or the
    // connection ended.
    std::optional<tavosim::Frame> receive(std::chrono::milliseconds timeout = 2000ms);
    // send() then receive(): the usual request-reply exchange.
    std::optional<tavosim::Frame> call(uint32_t code, const Bytes &payload = {},
                                       std::chrono::milliseconds timeout = 2000ms);
    // Exactly n bytes, or fewer if the stream ended or timed out.
    Bytes receiveBytes(std::size_t n, std::chrono::milliseconds timeout = 2000ms);
    // Waits for the peer to end the connection: 0 for FIN, ECONNRESET for RST,
    // -1 when it stays open for the whole timeout. Skips any data.
    int waitClosed(std::chrono::milliseconds timeout = 2000ms);
    uint16_t localPort() const;
    uint32_t localIp() const;
    uint32_t nextCounter() const { return counter_; }

private:
    bool readSome(uint8_t *into, std::size_t n, std::chrono::steady_clock::time_point deadline,
                  std::size_t &got);
    int fd_ = -1;
    uint32_t counter_ = 0;
};

// A UDP socket bound to 127.0.0.1, any port.
class UdpReceiver {
public:
    UdpReceiver();
    ~UdpReceiver();
    uint16_t port() const { return port_; }
    struct Datagram {
        Bytes bytes;
        uint32_t fromIp = 0;
    };
    std::optional<Datagram> receive(std::chrono::milliseconds timeout = 2000ms);

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

} // namespace simtest
