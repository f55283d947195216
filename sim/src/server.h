// The TCP frame server behind ScriptedDevice: one accepting thread, one
// thread per client, frames handed to a handler that fills in a Reply.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tavosim/scripted_device.h"

namespace tavosim::detail {

class Server {
public:
    using Handler = std::function<void(const Frame &, const ClientInfo &, Reply &)>;
    using Millis = std::chrono::milliseconds;

    Server(const std::string &address, Handler handler);
    ~Server();

    const std::string &address() const { return address_; }
    uint32_t ip() const { return ip_; }

    std::size_t clientCount() const;
    std::size_t acceptedCount() const;
    std::size_t disconnectCount() const;
    std::vector<ClientInfo> clients() const;
    bool closeClient(std::size_t index, bool reset);
    void setMaxClients(std::size_t n);
    void restart(Millis delay, std::function<void()> beforeListen);
    bool listening() const;
    void setConnectionHook(std::function<void(const ClientInfo &, bool)> hook);

    struct Counts {
        std::size_t accepted, connected, disconnects;
        bool listening;
    };
    // Waits until `pred` holds for the server's counts.
    bool waitUntil(const std::function<bool(const Counts &)> &pred, Millis timeout) const;

private:
    struct Client {
        ClientInfo info;
        int fd = -1;
        bool kicked = false; // asked to end by the device side
        bool reset = false;  // end with RST
        std::atomic<bool> done{false};
        std::thread thread;
    };

    int bindListener(const std::string &address, int &err);
    void acceptLoop();
    void acceptOne();
    void doRestart();
    void kickAll();
    void clientLoop(Client &c);
    // Executes one answer; false when the connection is to end.
    bool perform(Client &c, const Frame &request, Reply &reply, std::vector<uint8_t> &out);
    bool sleepFor(Client &c, Millis d); // false when woken to stop
    void reapDone();

    Handler handler_;
    std::shared_ptr<std::function<void(const ClientInfo &, bool)>> hook_;
    std::string address_;
    uint32_t ip_ = 0;
    int listenFd_ = -1;
    int stopFd_ = -1;    // eventfd, readable from shutdown on
    int controlFd_ = -1; // eventfd, a restart is pending

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    bool stopping_ = false;
    bool listening_ = false;
    std::size_t accepted_ = 0, connected_ = 0, disconnects_ = 0, maxClients_ = 0;
    std::list<std::unique_ptr<Client>> clients_;
    struct PendingRestart {
        Millis delay;
        std::function<void()> beforeListen;
    };
    std::optional<PendingRestart> restart_;
    std::thread acceptThread_;
};

} // namespace tavosim::detail
