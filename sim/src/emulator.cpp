/*
 * Runs a device model behind a ScriptedDevice. Each request reaches handle(), which finds the
 * handler for its code, lets it fill the reply and then applies the configured faults. One mutex
 * guards the model, sessions, faults and log settings, and the handlers run with it held. Changes
 * are announced on two condition variables: cv for callers blocked in the waitFor methods,
 * streamCv for the stream thread. That thread starts at the end of construction and is joined
 * before the hooks and sockets go away.
 */
#include "tavosim/emulator.h"

#include <unistd.h>

#include <cstdio>
#include <tuple>

#include "emulator_impl.h"

namespace tavosim {

Emulator::Impl::Impl(DeviceConfig config, const std::string &address)
    : model(std::move(config)), device(address)
{
    detail::RegisterLinkHandlers(table);
    detail::RegisterAxisHandlers(table);
    detail::RegisterTriggerHandlers(table);
    detail::RegisterIoHandlers(table);
    detail::RegisterPanelHandlers(table);
    detail::RegisterTableHandlers(table);
    detail::RegisterVenorHandlers(table);
    detail::RegisterAdminHandlers(table);
    device.setLogLimit(100000);
    device.setMaxClients(model.config.maxClients);
    device.setConnectionHook([this](const ClientInfo &c, bool up) { connection(c, up); });
    device.setFallback([this](const Frame &f, const ClientInfo &c, Reply &r) { handle(f, c, r); });
    streamThread = std::thread([this] { streamLoop(); });
}

Emulator::Impl::~Impl()
{
    {
        // Setting the flag under the mutex keeps a thread that has just tested it from missing the
        // notification before it sleeps.
        std::lock_guard lock(mu);
        stopping = true;
    }
    cv.notify_all();
    wakeStream();
    // Must come before the sockets are closed, and without the mutex held, or a loop that needs
    // the lock could never finish.
    streamThread.join();
    device.setFallback({});
    device.setConnectionHook({});
    if (udpFd >= 0)
        ::close(udpFd);
    if (wrongFd >= 0)
        ::close(wrongFd);
}

// The calls here hold the mutex, so the sink must not call Emulator methods that lock it.
void Emulator::Impl::log(const std::string &line)
{
    if (logSink)
        logSink(line);
}

void Emulator::Impl::connection(const ClientInfo &c, bool up)
{
    std::lock_guard lock(mu);
    if (up) {
        detail::Session &s = sessions[c.index];
        s.id = detail::ConnectionId(c.index);
        log("connection " + std::to_string(s.id) + " from " + FormatIPv4(c.remoteIp) + ":" +
            std::to_string(c.remotePort));
        return;
    }
    log("connection " + std::to_string(detail::ConnectionId(c.index)) + " closed");
    // A later connection with the same index then starts with a fresh session. The master role is
    // freed too, or other clients would go on being refused it.
    sessions.erase(c.index);
    DeviceState &st = model.state;
    if (st.master == c.index)
        st.master.reset();
    if (st.streamOwner == c.index) { // no stream outlives the connection that started it
        st.streaming = false;
        st.streamOwner.reset();
    }
    cv.notify_all();
    wakeStream();
}

void Emulator::Impl::handle(const Frame &f, const ClientInfo &client, Reply &r)
{
    std::lock_guard lock(mu);
    const Clock::time_point now = Clock::now();
    detail::Session &session = sessions[client.index];
    // operator[] may just have created the session. ConnectionId yields 1 to 255, so 0 can mark an
    // id not yet set.
    if (session.id == 0)
        session.id = detail::ConnectionId(client.index);
    auto it = table.find(f.code);
    if (it == table.end()) {
        r = Reply::ErrorFrame(kErrorNotSupported);
    } else {
        model.advance(now);
        // The stream thread is woken only when the command changed what it
        // waits for, not for every command.
        const DeviceState &st = model.state;
        const auto streamState = [&] {
            return std::make_tuple(st.streaming, st.timerTrigger, st.timerPeriod, st.timerStart,
                                   st.eventTriggers);
        };
        const auto before = streamState();
        detail::Context c{f, client, session, r, model, *this, now};
        it->second(c);
        if (streamState() != before)
            wakeStream();
    }
    // Logged before the faults, so the size is that of the handler's reply.
    if (logFrames) {
        char line[96];
        std::snprintf(line, sizeof line, "client %u: code %u length %u counter %u -> %zu bytes",
                      static_cast<unsigned>(session.id), f.code, f.length, f.counter,
                      r.payload.size());
        log(line);
    }
    applyFaults(f, session, r);
    cv.notify_all();
}

std::vector<ClientInfo> Emulator::Impl::clients()
{
    return device.clients();
}

// Ids repeat every 255 indices: 0 and 255 both give id 1. The map is ordered, so the lowest index
// wins.
std::optional<std::size_t> Emulator::Impl::clientById(uint8_t id)
{
    for (auto &[index, s] : sessions)
        if (s.id == id)
            return index;
    return std::nullopt;
}

void Emulator::Impl::closeClient(std::size_t index)
{
    device.closeClient(index, false);
}

void Emulator::Impl::requestReset()
{
    log("reset: dropping all connections");
    model.state.streaming = false;
    wakeStream();
    // The callback takes the mutex itself, while requestReset runs in a handler that already holds
    // it, so it must not run inside this call.
    device.restart(model.config.resetDelay, [this] {
        std::lock_guard lock(mu);
        model.powerOn(Clock::now());
        sessions.clear();
        log("reset: listening again");
        cv.notify_all();
        wakeStream();
    });
    cv.notify_all();
}

void Emulator::Impl::streamChanged()
{
    cv.notify_all();
    wakeStream();
}

// --- the public face ---

Emulator::Emulator(DeviceConfig config, const std::string &address)
    : impl_(std::make_unique<Impl>(std::move(config), address))
{
}

Emulator::~Emulator() = default;

std::string Emulator::address() const
{
    return impl_->device.address();
}
uint32_t Emulator::addressHostOrder() const
{
    return impl_->device.addressHostOrder();
}
ScriptedDevice &Emulator::device()
{
    return impl_->device;
}

// The function runs under the mutex, so it must not call locking Emulator methods. Waiters are
// notified after the lock is released.
void Emulator::withModel(const std::function<void(DeviceModel &)> &f)
{
    {
        std::lock_guard lock(impl_->mu);
        impl_->model.advance(Clock::now());
        f(impl_->model);
    }
    impl_->cv.notify_all();
    impl_->wakeStream();
}

// The predicate is tested at once and after each wake-up, with the mutex held; the result is false
// if it still fails at the timeout.
bool Emulator::waitForModel(const std::function<bool(const DeviceModel &)> &pred, Millis timeout)
{
    std::unique_lock lock(impl_->mu);
    return impl_->cv.wait_for(lock, timeout, [&] { return pred(impl_->model); });
}

void Emulator::setFaults(Faults faults)
{
    std::lock_guard lock(impl_->mu);
    impl_->faults = std::move(faults);
    if (impl_->wrongFd >= 0)
        ::close(impl_->wrongFd);
    // Marks the socket as closed, so that neither the destructor nor the next setFaults closes the
    // descriptor again.
    impl_->wrongFd = -1;
    impl_->cv.notify_all();
    impl_->wakeStream();
}

Faults Emulator::faults() const
{
    std::lock_guard lock(impl_->mu);
    return impl_->faults;
}

void Emulator::setInputLevel(int port, bool level)
{
    {
        std::lock_guard lock(impl_->mu);
        impl_->model.setInputLevel(port, level, Clock::now());
    }
    impl_->cv.notify_all();
    impl_->wakeStream();
}

void Emulator::setLog(Log log, bool frames)
{
    std::lock_guard lock(impl_->mu);
    impl_->logSink = std::move(log);
    impl_->logFrames = frames;
}

uint64_t Emulator::datagramsSent() const
{
    return impl_->datagrams.load();
}

// Compares with the running total, so waiting for five more means passing datagramsSent() + 5.
bool Emulator::waitForDatagrams(uint64_t n, Millis timeout)
{
    std::unique_lock lock(impl_->mu);
    return impl_->cv.wait_for(lock, timeout, [&] { return impl_->datagrams.load() >= n; });
}

} // namespace tavosim
