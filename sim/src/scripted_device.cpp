/*
 * Answers request frames from a table of scripted replies keyed by code, and logs the frames so
 * that a caller can inspect or await them. The server's client threads enter through handle(),
 * while callers change the table through the public methods; one mutex guards the table, the log
 * and the count. Connection control and connection waits go straight to the server, which has its
 * own lock. Datagrams leave through separate UDP sockets.
 */
#include "tavosim/scripted_device.h"

#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "server.h"
#include "socket_util.h"

namespace tavosim {

struct ScriptedDevice::Impl {
    struct Script {
        // Replies used up one per request, ahead of the two members below.
        std::deque<Reply> once;
        // At most one of persistent and callback is set, because script() and onRequest() each
        // clear the other.
        std::optional<Reply> persistent;
        // Shared, so that handle() can keep the function alive after unlocking even if it is
        // replaced or unscripted during the call.
        std::shared_ptr<Callback> callback;
    };

    mutable std::mutex mu;
    mutable std::condition_variable cv;
    std::unordered_map<uint32_t, Script> scripts;
    std::shared_ptr<Fallback> fallback;
    std::deque<LoggedFrame> log;
    // Zero turns logging off; count goes on rising regardless.
    std::size_t logLimit = std::numeric_limits<std::size_t>::max();
    std::size_t count = 0;
    int udpFd = -1;
    std::unique_ptr<detail::Server> server; // last: its threads use the members above

    // Picks the answer in a fixed order: queued reply, persistent reply, callback, fallback, error
    // frame. The choice is made under the lock, but user functions run after it is released.
    void handle(const Frame &f, const ClientInfo &client, Reply &r)
    {
        std::shared_ptr<Callback> callback;
        std::shared_ptr<Fallback> fb;
        {
            std::lock_guard lock(mu);
            ++count;
            if (logLimit > 0) {
                if (log.size() >= logLimit) {
                    // The oldest entry makes room, and its buffer takes the new frame.
                    LoggedFrame reused = std::move(log.front());
                    log.pop_front();
                    while (log.size() >= logLimit)
                        log.pop_front();
                    reused.client = client.index;
                    reused.frame.code = f.code;
                    reused.frame.length = f.length;
                    reused.frame.counter = f.counter;
                    // assign() can reuse the old entry's buffer, so a full log need not allocate
                    // for each frame.
                    reused.frame.payload.assign(f.payload.begin(), f.payload.end());
                    log.push_back(std::move(reused));
                } else {
                    log.push_back(LoggedFrame{client.index, f});
                }
            }
            // Waiters are woken before the reply is chosen or sent, so a finished
            // waitForRequests() does not mean that the client has its answer.
            cv.notify_all();
            auto it = scripts.find(f.code);
            if (it != scripts.end()) {
                Script &s = it->second;
                if (!s.once.empty()) {
                    // With two queued replies and a persistent one, requests 1 and 2 take the
                    // queue and request 3 onwards gets the persistent reply.
                    r = std::move(s.once.front());
                    s.once.pop_front();
                    return;
                }
                if (s.persistent) {
                    // Copied, not moved, because the next request needs it again.
                    r = *s.persistent;
                    return;
                }
                // Still null if the entry was made by scriptOnce() alone and its queue has run
                // out; the fallback then applies.
                callback = s.callback;
            }
            if (!callback)
                fb = fallback;
        }
        // The mutex is free here, so a callback may itself call script() or requests(). Requests
        // from different clients can run the same callback at the same time.
        if (callback) {
            r = (*callback)(f);
        } else if (fb) {
            (*fb)(f, client, r);
        } else {
            r = Reply::ErrorFrame(kErrorNotSupported);
        }
    }

    // The predicate runs with mu held, so it must read members directly; calling a locking method
    // such as requestCount() from it would deadlock.
    template <class Pred>
    bool waitLog(Pred pred, Millis timeout) const
    {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, timeout, pred);
    }
};

ScriptedDevice::ScriptedDevice(const std::string &address) : impl_(std::make_unique<Impl>())
{
    // The server's threads can call handle() before the server pointer below is assigned, so
    // handle() must not use that member.
    Impl *impl = impl_.get();
    impl_->server = std::make_unique<detail::Server>(
        address, [impl](const Frame &f, const ClientInfo &c, Reply &r) { impl->handle(f, c, r); });
}

ScriptedDevice::~ScriptedDevice()
{
    // Destroying the server joins its threads, so no handler is still running when the rest is
    // torn down.
    impl_->server.reset();
    if (impl_->udpFd >= 0)
        ::close(impl_->udpFd);
}

std::string ScriptedDevice::address() const
{
    return impl_->server->address();
}
uint32_t ScriptedDevice::addressHostOrder() const
{
    return impl_->server->ip();
}

// Replies already queued by scriptOnce() stay and are still served first.
void ScriptedDevice::script(uint32_t code, Reply reply)
{
    std::lock_guard lock(impl_->mu);
    auto &s = impl_->scripts[code];
    s.persistent = std::move(reply);
    s.callback.reset();
}

void ScriptedDevice::scriptOnce(uint32_t code, Reply reply)
{
    std::lock_guard lock(impl_->mu);
    impl_->scripts[code].once.push_back(std::move(reply));
}

void ScriptedDevice::reply(uint32_t code, std::vector<uint8_t> payload)
{
    script(code, Reply::WithPayload(std::move(payload)));
}

void ScriptedDevice::onRequest(uint32_t code, Callback callback)
{
    std::lock_guard lock(impl_->mu);
    auto &s = impl_->scripts[code];
    // handle() tests persistent before callback, so a leftover value would keep the callback from
    // running.
    s.persistent.reset();
    s.callback = std::make_shared<Callback>(std::move(callback));
}

// Drops the queued replies as well; later requests with this code go to the fallback.
void ScriptedDevice::unscript(uint32_t code)
{
    std::lock_guard lock(impl_->mu);
    impl_->scripts.erase(code);
}

void ScriptedDevice::setFallback(Fallback fallback)
{
    std::lock_guard lock(impl_->mu);
    // An empty function is stored as null, which handle() answers with the not-supported error
    // frame.
    impl_->fallback = fallback ? std::make_shared<Fallback>(std::move(fallback)) : nullptr;
}

// Returns a copy, oldest frame first, that later requests do not change.
std::vector<LoggedFrame> ScriptedDevice::requests() const
{
    std::lock_guard lock(impl_->mu);
    return {impl_->log.begin(), impl_->log.end()};
}

std::size_t ScriptedDevice::requestCount() const
{
    std::lock_guard lock(impl_->mu);
    return impl_->count;
}

void ScriptedDevice::clearLog()
{
    std::lock_guard lock(impl_->mu);
    impl_->log.clear();
    // waitForRequests() compares against this count, so after a clear it waits for new requests
    // only.
    impl_->count = 0;
}

// Trims the oldest entries at once; the request count is unaffected.
void ScriptedDevice::setLogLimit(std::size_t frames)
{
    std::lock_guard lock(impl_->mu);
    impl_->logLimit = frames;
    while (impl_->log.size() > frames)
        impl_->log.pop_front();
}

std::size_t ScriptedDevice::clientCount() const
{
    return impl_->server->clientCount();
}
std::size_t ScriptedDevice::acceptedCount() const
{
    return impl_->server->acceptedCount();
}
std::size_t ScriptedDevice::disconnectCount() const
{
    return impl_->server->disconnectCount();
}
std::vector<ClientInfo> ScriptedDevice::clients() const
{
    return impl_->server->clients();
}

bool ScriptedDevice::closeClient(std::size_t index, bool reset)
{
    return impl_->server->closeClient(index, reset);
}

void ScriptedDevice::setMaxClients(std::size_t n)
{
    impl_->server->setMaxClients(n);
}

void ScriptedDevice::restart(Millis delay, std::function<void()> beforeListen)
{
    impl_->server->restart(delay, std::move(beforeListen));
}

void ScriptedDevice::setConnectionHook(std::function<void(const ClientInfo &, bool)> hook)
{
    impl_->server->setConnectionHook(std::move(hook));
}

bool ScriptedDevice::listening() const
{
    return impl_->server->listening();
}

// Counts requests since construction or the last clearLog(), including those no longer in the log.
// Returns false on timeout.
bool ScriptedDevice::waitForRequests(std::size_t n, Millis timeout) const
{
    return impl_->waitLog([&] { return impl_->count >= n; }, timeout);
}

bool ScriptedDevice::waitForClients(std::size_t n, Millis timeout) const
{
    return impl_->server->waitUntil(
        [&](const detail::Server::Counts &c) { return c.connected >= n; }, timeout);
}

// The accepted total does not fall when a client leaves, so this also succeeds for connections
// that are already gone, unlike waitForClients().
bool ScriptedDevice::waitForAccepted(std::size_t n, Millis timeout) const
{
    return impl_->server->waitUntil(
        [&](const detail::Server::Counts &c) { return c.accepted >= n; }, timeout);
}

bool ScriptedDevice::waitForDisconnects(std::size_t n, Millis timeout) const
{
    return impl_->server->waitUntil(
        [&](const detail::Server::Counts &c) { return c.disconnects >= n; }, timeout);
}

bool ScriptedDevice::waitForDisconnect(Millis timeout) const
{
    // Without the accepted test this would succeed at once on a device that nobody has connected
    // to yet.
    return impl_->server->waitUntil(
        [&](const detail::Server::Counts &c) { return c.accepted > 0 && c.connected == 0; },
        timeout);
}

bool ScriptedDevice::waitForListening(Millis timeout) const
{
    return impl_->server->waitUntil([&](const detail::Server::Counts &c) { return c.listening; },
                                    timeout);
}

static bool SendFrom(int fd, uint32_t dstIp, uint16_t dstPort, const std::vector<uint8_t> &bytes)
{
    const sockaddr_in to = detail::MakeAddress(dstIp, dstPort);
    const ssize_t n = ::sendto(fd, bytes.data(), bytes.size(), 0,
                               reinterpret_cast<const sockaddr *>(&to), sizeof to);
    // A short send counts as failure.
    return n == static_cast<ssize_t>(bytes.size());
}

bool ScriptedDevice::sendDatagram(uint32_t dstIp, uint16_t dstPort,
                                  const std::vector<uint8_t> &bytes)
{
    std::lock_guard lock(impl_->mu);
    // Opened on first use and kept, so later datagrams leave from the same socket; a failed open
    // is tried again on the next call. The lock keeps two callers from both opening one.
    if (impl_->udpFd < 0)
        impl_->udpFd = detail::OpenUdpFrom(addressHostOrder());
    return impl_->udpFd >= 0 && SendFrom(impl_->udpFd, dstIp, dstPort, bytes);
}

// Uses a fresh socket for each call, so it needs no lock. A malformed source address throws from
// ParseIPv4() instead of returning false.
bool ScriptedDevice::sendDatagramFrom(const std::string &srcAddress, uint32_t dstIp,
                                      uint16_t dstPort, const std::vector<uint8_t> &bytes)
{
    const int fd = detail::OpenUdpFrom(ParseIPv4(srcAddress));
    if (fd < 0)
        return false;
    const bool ok = SendFrom(fd, dstIp, dstPort, bytes);
    ::close(fd);
    return ok;
}

} // namespace tavosim
