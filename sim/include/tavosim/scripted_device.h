// A scriptable device on the TCP command port, for tests.
//
// ScriptedDevice listens on <address>:1050 (SO_REUSEADDR), accepts any
// number of clients at once (each served by its own thread) and reads
// frames. Every request frame is recorded in the log with the index of the
// client that sent it (clients are numbered 0, 1, 2, ... in the order they
// were accepted). The answer to a request is chosen by its code:
//
//   1. a reply queued with scriptOnce() for the code (first in, first out);
//   2. the reply or callback set with script() / reply() / onRequest();
//   3. the fallback handler, if one was set (the emulator's device model);
//   4. otherwise the error frame 0xC0000000 (command not supported).
//
// A Reply (reply.h) says what is sent: a payload in a reply frame
// {code | 0x80000000, 12 + n, counter of the request} (and further packages
// with counter + 1, + 2, ...), exact raw bytes, an error frame, silence, an
// orderly close (FIN) or a reset (RST); and how: after a delay, with a stale
// copy (counter - 1) first, in chunks of N bytes with small pauses, with a
// wrong Length field, followed by a close.
//
// A frame whose Length is below 12 or above 1600 cannot be followed on the
// stream: the device closes that connection (it is not logged).
//
// Typical use in a test:
//
//   tavosim::ScriptedDevice device;              // unique 127.x.y.z:1050
//   device.reply(1033, {0x00, 0x00, 0x04, 0x01}); // GetInterfaceVersion
//   ... connect to device.address() ...
//   ASSERT_TRUE(device.waitForRequests(2, 1s));
//   auto log = device.requests();
//
// All waits take deadlines and return false on time-out; nothing sleeps.
// The destructor stops the listener and every client, closes all sockets
// and joins all threads. The methods may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tavosim/frame.h"
#include "tavosim/net.h"
#include "tavosim/reply.h"

namespace tavosim {

// One recorded request.
struct LoggedFrame {
    std::size_t client = 0; // index of the client that sent it
    Frame frame;
};

// One open client connection as the device sees it (host-order addresses).
struct ClientInfo {
    std::size_t index = 0;
    uint32_t localIp = 0;
    uint16_t localPort = 0;
    uint32_t remoteIp = 0;
    uint16_t remotePort = 0;
};

class ScriptedDevice {
public:
    using Callback = std::function<Reply(const Frame &)>;
    // The fallback gets the request, the client and a Reply to fill in
    // (cleared before each call, its buffers reused from call to call).
    using Fallback = std::function<void(const Frame &, const ClientInfo &, Reply &)>;
    using Millis = std::chrono::milliseconds;

    // Listens on `address`:1050. If the address is taken (EADDRINUSE) the
    // next addresses are tried; address() tells the one bound. Throws
    // std::runtime_error when no socket can be bound.
    explicit ScriptedDevice(const std::string &address = UniqueLoopbackAddress());
    ~ScriptedDevice();
    ScriptedDevice(const ScriptedDevice &) = delete;
    ScriptedDevice &operator=(const ScriptedDevice &) = delete;

    std::string address() const;
    uint32_t addressHostOrder() const;

    // --- scripting (takes effect for the next request that arrives) ---
    void script(uint32_t code, Reply reply);                 // persistent answer for `code`
    void scriptOnce(uint32_t code, Reply reply);             // used once, before the persistent one
    void reply(uint32_t code, std::vector<uint8_t> payload); // script(code, WithPayload(payload))
    void onRequest(uint32_t code, Callback callback);        // decides per request
    void unscript(uint32_t code);                            // forget all answers for `code`
    void setFallback(Fallback fallback);                     // for codes without a script

    // --- the log ---
    std::vector<LoggedFrame> requests() const; // copy of every request so far
    std::size_t requestCount() const;          // requests received so far (also when not kept)
    void clearLog();                           // empties the log; requestCount() starts at 0 again
    void setLogLimit(std::size_t frames);      // keep only the latest n (default: keep all)

    // --- clients ---
    std::size_t clientCount() const;     // connections open now
    std::size_t acceptedCount() const;   // connections accepted so far
    std::size_t disconnectCount() const; // connections that ended so far
    std::vector<ClientInfo> clients() const;
    // Closes client `index` from the device's side (RST when `reset`);
    // false when no such client is open.
    bool closeClient(std::size_t index, bool reset);
    // Connections beyond `n` open at once are closed (FIN) right after accept;
    // 0 (default) means no limit.
    void setMaxClients(std::size_t n);
    // Drops every connection and stops listening; after `delay`, `beforeListen`
    // runs (if set) and the device listens again on the same address.
    void restart(Millis delay, std::function<void()> beforeListen = {});
    bool listening() const;
    // Called on the client's thread when a connection opens (true, before its
    // first frame) and when it has ended (false).
    void setConnectionHook(std::function<void(const ClientInfo &, bool connected)> hook);

    // --- waiting, each with a deadline; true when the event happened ---
    bool waitForRequests(std::size_t n, Millis timeout) const;    // requestCount() >= n
    bool waitForClients(std::size_t n, Millis timeout) const;     // clientCount() >= n
    bool waitForAccepted(std::size_t n, Millis timeout) const;    // acceptedCount() >= n
    bool waitForDisconnects(std::size_t n, Millis timeout) const; // disconnectCount() >= n
    // At least one client was accepted and none is open any more.
    bool waitForDisconnect(Millis timeout) const;
    bool waitForListening(Millis timeout) const;

    // --- UDP, for the sample stream ---
    // Sends one datagram from a UDP socket bound to the device's own address.
    bool sendDatagram(uint32_t dstIp, uint16_t dstPort, const std::vector<uint8_t> &bytes);
    // The same from another local address (tests of datagrams from a wrong sender).
    bool sendDatagramFrom(const std::string &srcAddress, uint32_t dstIp, uint16_t dstPort,
                          const std::vector<uint8_t> &bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavosim
