/*
 * Runs the TCP side of the device: one accept thread polls the listener and two eventfds, and each
 * admitted connection gets its own thread that decodes frames, calls the handler and sends the
 * reply. mu_ guards the client list, counters and flags, and cv_ announces their changes to
 * waiters and sleepers. Stopping, kicking and restarting only shut a socket down, which ends the
 * blocking receive; the client's own thread then closes the descriptor. Restarts are carried out
 * on the accept thread, so it alone replaces the listener.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "socket_util.h"

namespace tavosim::detail {

namespace {
constexpr int kBindAttempts = 64;

// Adds one to the eventfd's counter; signals sent before a drain merge into a single wake-up.
void Signal(int efd)
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(efd, &one, sizeof one);
}

// Reading resets the counter to zero, so poll() stops reporting the descriptor until the next
// signal.
void Drain(int efd)
{
    uint64_t v;
    [[maybe_unused]] ssize_t n = ::read(efd, &v, sizeof v);
}

// Addresses and ports are converted to host order; if a lookup fails, its fields keep their
// defaults.
ClientInfo Describe(int fd, std::size_t index)
{
    ClientInfo info;
    info.index = index;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0) {
        info.localIp = ntohl(a.sin_addr.s_addr);
        info.localPort = ntohs(a.sin_port);
    }
    len = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0) {
        info.remoteIp = ntohl(a.sin_addr.s_addr);
        info.remotePort = ntohs(a.sin_port);
    }
    return info;
}
} // namespace

Server::Server(const std::string &address, Handler handler) : handler_(std::move(handler))
{
    std::string candidate = address;
    int err = 0;
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        listenFd_ = bindListener(candidate, err);
        if (listenFd_ >= 0 || err != EADDRINUSE)
            break;
        candidate = NextLoopbackAddress(candidate);
    }
    if (listenFd_ < 0)
        throw std::runtime_error(
            "tavosim: cannot listen on " + candidate + ":1050: " + ErrnoText(err) +
            " (choose another 127.x.y.z address or stop the process that holds it)");
    address_ = candidate;
    ip_ = ParseIPv4(candidate);
    listening_ = true;
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    controlFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0 || controlFd_ < 0) {
        ::close(listenFd_);
        throw std::runtime_error("tavosim: cannot create an eventfd: " + ErrnoText(errno));
    }
    // Started last, because the loop reads the descriptors set up above.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

Server::~Server()
{
    {
        std::lock_guard lock(mu_);
        // Set under mu_ together with the shutdowns, so acceptOne() either has its client in the
        // list already or sees the flag and refuses it.
        stopping_ = true;
        for (auto &c : clients_) {
            c->kicked = true;
            if (c->fd >= 0)
                ::shutdown(c->fd, SHUT_RDWR);
        }
    }
    // The stop descriptor is never drained, so it stays readable until the accept thread has seen
    // it.
    Signal(stopFd_);
    cv_.notify_all();
    // With the accept thread gone nothing changes the list, so it can be walked unlocked. Holding
    // mu_ during the joins would deadlock, because client threads need it to finish.
    if (acceptThread_.joinable())
        acceptThread_.join();
    for (auto &c : clients_)
        if (c->thread.joinable())
            c->thread.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    ::close(stopFd_);
    ::close(controlFd_);
}

int Server::bindListener(const std::string &address, int &err)
{
    uint32_t ip;
    try {
        ip = ParseIPv4(address);
    } catch (const std::invalid_argument &) {
        // A malformed address is reported through err like a socket failure, so callers have one
        // error path.
        err = EINVAL;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    // Lets a restart bind the same address while old connections are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = MakeAddress(ip, kCommandPort);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(fd, 64) != 0) {
        err = errno;
        ::close(fd);
        return -1;
    }
    err = 0;
    return fd;
}

void Server::acceptLoop()
{
    for (;;) {
        pollfd fds[3] = {{stopFd_, POLLIN, 0}, {controlFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        // While no listener is open, poll() gets only the two eventfds.
        const int n = ::poll(fds, listenFd_ >= 0 ? 3 : 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        // Checked first, so that stopping wins over a pending restart or connection.
        if (fds[0].revents)
            return;
        if (fds[1].revents) {
            Drain(controlFd_);
            doRestart();
            // The restart may have replaced the listener, so the poll result for the old one must
            // not be used.
            continue;
        }
        if (listenFd_ >= 0 && fds[2].revents)
            acceptOne();
    }
}

void Server::acceptOne()
{
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    timeval tv{2, 0}; // a client that stops reading must not stall the device forever
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Collects finished threads on each new connection. It has to come before the lock below,
    // since it takes mu_ itself.
    reapDone();
    std::lock_guard lock(mu_);
    // A refused client sees its connection open and then close, and is not counted as accepted. A
    // limit of zero means no limit.
    if (stopping_ || (maxClients_ > 0 && connected_ >= maxClients_)) {
        ::close(fd);
        return;
    }
    auto c = std::make_unique<Client>();
    c->fd = fd;
    // The index is the accepted total before this client: 0, 1, 2 and so on, not reused after a
    // disconnect or restart.
    c->info = Describe(fd, accepted_);
    ++accepted_;
    ++connected_;
    // The Client lives on the heap, so this reference outlasts moves of its unique_ptr, including
    // the one in reapDone().
    Client &ref = *c;
    clients_.push_back(std::move(c));
    ref.thread = std::thread([this, &ref] { clientLoop(ref); });
    cv_.notify_all();
}

void Server::reapDone()
{
    // Finished clients are moved out first, so that joining them does not hold up other users of
    // mu_.
    std::list<std::unique_ptr<Client>> finished;
    {
        std::lock_guard lock(mu_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if ((*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &c : finished)
        c->thread.join();
}

// The caller must hold mu_, which keeps each descriptor from being closed between the test and the
// shutdown.
void Server::kickAll()
{
    for (auto &c : clients_) {
        c->kicked = true;
        if (c->fd >= 0)
            ::shutdown(c->fd, SHUT_RDWR);
    }
}

// Closes the listener, drops all clients, waits out the delay, then binds the same address again.
// Runs on the accept thread, so nothing is accepted meanwhile.
void Server::doRestart()
{
    std::unique_lock lock(mu_);
    if (!restart_)
        return;
    // Taken out before the waits below, so a restart() call made during them is stored afresh and
    // runs afterwards.
    PendingRestart pending = std::move(*restart_);
    restart_.reset();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
    listening_ = false;
    kickAll();
    cv_.notify_all();
    // The wait releases mu_, which the dropped clients need in order to finish.
    if (cv_.wait_for(lock, pending.delay, [this] { return stopping_; }))
        return;
    // Wait for the dropped clients to be gone, so that the device comes back
    // with no connection at all.
    cv_.wait_for(lock, Millis(2000), [this] { return stopping_ || connected_ == 0; });
    lock.unlock();
    // Called without the lock and with no listener open, so it may call back into the server.
    if (pending.beforeListen)
        pending.beforeListen();
    int err = 0;
    // Retries the same address, since clients expect the device there, for about two seconds: 200
    // tries with 10 ms between them.
    for (int attempt = 0; attempt < 200; ++attempt) {
        listenFd_ = bindListener(address_, err);
        if (listenFd_ >= 0 || err != EADDRINUSE)
            break;
        lock.lock();
        const bool stop = cv_.wait_for(lock, Millis(10), [this] { return stopping_; });
        lock.unlock();
        if (stop)
            return;
    }
    lock.lock();
    listening_ = listenFd_ >= 0;
    cv_.notify_all();
}

// Serves one connection from hook call to hook call. The hook is copied once, so the function told
// of the connect is also told of the disconnect, even if it is replaced in between.
void Server::clientLoop(Client &c)
{
    std::shared_ptr<std::function<void(const ClientInfo &, bool)>> hook;
    {
        std::lock_guard lock(mu_);
        hook = hook_;
    }
    if (hook)
        (*hook)(c.info, true);
    std::vector<uint8_t> in(16384);
    std::size_t have = 0;
    Frame frame;
    Reply reply;
    std::vector<uint8_t> out;
    out.reserve(4096);
    bool open = true;
    while (open) {
        // A blocking receive, one call per request: whoever ends the connection
        // (shutdown of the server, a kick, a restart) shuts its socket down,
        // which ends the receive.
        const ssize_t n = ::recv(c.fd, in.data() + have, in.size() - have, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += static_cast<std::size_t>(n);
        std::size_t used = 0;
        // One receive may hold several frames; they are answered in order, each reply finished
        // before the next frame is decoded.
        while (open) {
            bool bad = false;
            const std::size_t len = DecodeFrame(in.data() + used, have - used, frame, bad);
            if (bad) {
                // A malformed frame ends the connection without an answer.
                open = false;
                break;
            }
            if (len == 0)
                break;
            used += len;
            reply.clear();
            handler_(frame, c.info, reply);
            open = perform(c, frame, reply, out);
        }
        // Moves an incomplete tail to the front: if 100 bytes came in and two 40-byte frames were
        // used, 20 bytes move and the next receive appends after them.
        if (used > 0) {
            std::memmove(in.data(), in.data() + used, have - used);
            have -= used;
        }
    }
    {
        // Closing and setting fd to -1 happen under one lock, so no other thread can shut down a
        // descriptor number that the system has already reused.
        std::lock_guard lock(mu_);
        if (c.reset)
            CloseWithReset(c.fd);
        else
            ::close(c.fd);
        c.fd = -1;
    }
    if (hook)
        (*hook)(c.info, false);
    // Updated after the close and the hook, so whoever sees the disconnect counted knows that the
    // hook has returned.
    std::lock_guard lock(mu_);
    --connected_;
    ++disconnects_;
    // From here reapDone() may take the client once mu_ is released, so c must not be touched
    // afterwards.
    c.done = true;
    cv_.notify_all();
}

// Returns true if the full time passed, false if a stop or kick cut it short.
bool Server::sleepFor(Client &c, Millis d)
{
    std::unique_lock lock(mu_);
    return !cv_.wait_for(lock, d, [&] { return stopping_ || c.kicked; });
}

// Builds all bytes in out, then sends them. Returns whether the connection stays open; on false,
// clientLoop() closes it, with a reset if c.reset is set.
bool Server::perform(Client &c, const Frame &request, Reply &r, std::vector<uint8_t> &out)
{
    if (r.delay.count() > 0 && !sleepFor(c, r.delay))
        return false;
    out.clear();
    std::size_t first = 0;
    switch (r.kind) {
    case Reply::Kind::Silence:
        return true;
    case Reply::Kind::Fin:
        return false;
    case Reply::Kind::Rst: {
        std::lock_guard lock(mu_);
        c.reset = true;
        return false;
    }
    case Reply::Kind::Raw:
        out.insert(out.end(), r.payload.begin(), r.payload.end());
        break;
    case Reply::Kind::Error:
        // For a request with counter 7, a frame with counter 6 goes out ahead of the real one.
        if (r.staleFirst)
            AppendFrame(out, r.errorCode, request.counter - 1, nullptr, 0);
        first = out.size();
        AppendFrame(out, r.errorCode, request.counter, nullptr, 0);
        break;
    case Reply::Kind::Payload: {
        const uint32_t code = request.code | kReplyBit;
        if (r.staleFirst)
            AppendFrame(out, code, request.counter - 1, r.payload);
        // Marks where the real frame starts, so that the length override below does not hit the
        // stale one.
        first = out.size();
        AppendFrame(out, code, request.counter, r.payload);
        uint32_t counter = request.counter;
        // Further packages count up from the request: after 7 come 8 and 9.
        for (const auto &package : r.more)
            AppendFrame(out, code, ++counter, package);
        break;
    }
    }
    // Overwrites bytes 4 to 7 of the real frame, low byte first, so 0x0102 becomes 02 01 00 00.
    // The payload stays as it is, so the stated length can disagree with it.
    if (r.lengthField && r.kind != Reply::Kind::Raw)
        for (int i = 0; i < 4; ++i)
            out[first + 4 + i] = static_cast<uint8_t>(*r.lengthField >> (8 * i));
    if (r.chunkSize == 0) {
        if (!SendAll(c.fd, out.data(), out.size()))
            return false;
    } else {
        // Ten bytes with a chunk size of 4 go out as 4, 4 and 2, with a pause before the second
        // and third.
        for (std::size_t at = 0; at < out.size(); at += r.chunkSize) {
            if (at > 0 && !sleepFor(c, r.chunkPause))
                return false;
            const std::size_t n = std::min(r.chunkSize, out.size() - at);
            if (!SendAll(c.fd, out.data() + at, n))
                return false;
        }
    }
    if (r.closeAfter == Reply::Close::None)
        return true;
    if (r.closeAfter == Reply::Close::Rst) {
        std::lock_guard lock(mu_);
        c.reset = true;
    }
    return false;
}

std::size_t Server::clientCount() const
{
    std::lock_guard lock(mu_);
    return connected_;
}

std::size_t Server::acceptedCount() const
{
    std::lock_guard lock(mu_);
    return accepted_;
}

std::size_t Server::disconnectCount() const
{
    std::lock_guard lock(mu_);
    return disconnects_;
}

std::vector<ClientInfo> Server::clients() const
{
    std::lock_guard lock(mu_);
    std::vector<ClientInfo> result;
    // Leaves out kicked clients at once, while clientCount() includes them until their threads
    // finish.
    for (const auto &c : clients_)
        if (!c->done && c->fd >= 0 && !c->kicked)
            result.push_back(c->info);
    return result;
}

bool Server::closeClient(std::size_t index, bool reset)
{
    std::lock_guard lock(mu_);
    for (auto &c : clients_) {
        if (c->info.index != index || c->done || c->fd < 0 || c->kicked)
            continue;
        // Shutting down only the receiving side wakes the client thread without sending a FIN, so
        // the peer sees the ending chosen by reset when that thread closes the socket.
        c->kicked = true;
        c->reset = reset;
        ::shutdown(c->fd, SHUT_RD);
        cv_.notify_all();
        return true;
    }
    return false;
}

void Server::setMaxClients(std::size_t n)
{
    std::lock_guard lock(mu_);
    // Applies to later connections; clients already connected stay.
    maxClients_ = n;
}

// Returns at once and leaves the work to the accept thread. A second call before that thread picks
// up the first replaces it.
void Server::restart(Millis delay, std::function<void()> beforeListen)
{
    {
        std::lock_guard lock(mu_);
        restart_ = PendingRestart{delay, std::move(beforeListen)};
        // Cleared here already, so that a wait for listening right after this call does not
        // succeed on the old listener.
        listening_ = false;
    }
    Signal(controlFd_);
}

void Server::setConnectionHook(std::function<void(const ClientInfo &, bool)> hook)
{
    std::lock_guard lock(mu_);
    // Connections whose threads have already copied the previous hook keep using it.
    hook_ = hook ? std::make_shared<std::function<void(const ClientInfo &, bool)>>(std::move(hook))
                 : nullptr;
}

bool Server::listening() const
{
    std::lock_guard lock(mu_);
    return listening_;
}

// The predicate runs with mu_ held, so it must judge by the Counts it is given and not call
// methods that lock.
bool Server::waitUntil(const std::function<bool(const Counts &)> &pred, Millis timeout) const
{
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] {
        return pred(Counts{accepted_, connected_, disconnects_, listening_});
    });
}

} // namespace tavosim::detail
