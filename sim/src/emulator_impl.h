// Inside the emulator: dispatch, sessions, faults and the sample stream.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "handlers.h"
#include "tavosim/emulator.h"

namespace tavosim {

struct StreamFaults; // stream.cpp

struct Emulator::Impl final : detail::Services {
    Impl(DeviceConfig config, const std::string &address);
    ~Impl() override;

    // The device model's answer to one request (the ScriptedDevice fallback).
    void handle(const Frame &f, const ClientInfo &client, Reply &r);
    void connection(const ClientInfo &client, bool connected);
    void applyFaults(const Frame &f, detail::Session &s, Reply &r); // faults.cpp
    void log(const std::string &line);

    // Services
    std::vector<ClientInfo> clients() override;
    std::optional<std::size_t> clientById(uint8_t id) override;
    void closeClient(std::size_t index) override;
    void requestReset() override;
    void streamChanged() override;

    // The stream (stream.cpp): the loop schedules, collectDue builds what is
    // due, sendWithFaults applies the stream faults and sends.
    void streamLoop();
    void followTriggers(Clock::time_point now);
    std::size_t collectDue(Clock::time_point now);
    void buildPacket(std::size_t count, Clock::time_point now, uint64_t firstTrigger);
    uint64_t sendWithFaults(std::size_t count, const StreamFaults &f, int wrongSender, uint32_t ip,
                            uint16_t port);

    mutable std::mutex mu;
    std::condition_variable cv;       // model changes, datagrams sent
    std::condition_variable streamCv; // what the stream thread waits for changed
    void wakeStream() { streamCv.notify_all(); }
    DeviceModel model;
    Faults faults;
    detail::HandlerTable table;
    std::map<std::size_t, detail::Session> sessions;
    Log logSink;
    bool logFrames = false;
    bool stopping = false;
    std::atomic<uint64_t> datagrams{0};
    // The schedule of the timer (or forced-rate) samples, one run per timer
    // start: sample k of a run falls due at start + k * period and carries the
    // counter base + k, so that the datagrams of one run count up by one. A
    // run that the triggers ended (re-timed, restarted, switched off) is
    // closed at `end` and still sends what fell due before it.
    struct StreamRun {
        bool on = false;
        bool forced = false; // at the forced stream rate, not the timer's
        Clock::time_point start{};
        std::chrono::nanoseconds period{0};
        uint64_t base = 0;
        uint64_t produced = 0; // samples built or skipped so far
        std::optional<Clock::time_point> end;
        Clock::time_point due() const
        {
            return start + period * static_cast<int64_t>(produced + 1);
        }
    };
    StreamRun run;
    Clock::time_point joinAt{}; // a new run's samples count from here
    uint64_t datagramIndex = 0;
    int udpFd = -1, wrongFd = -1;
    std::vector<std::vector<uint8_t>> packets;
    // the stream thread's messages of one pass, kept between passes
    std::vector<mmsghdr> msgs;
    std::vector<iovec> iovs;
    std::vector<std::size_t> segments; // datagrams per message
    union Control {
        cmsghdr header;
        char bytes[CMSG_SPACE(sizeof(uint16_t))];
    };
    std::vector<Control> controls; // the segment size of each merged message
    bool gso = true;               // the socket takes segmentation offload
    uint64_t sendQueued();
    ScriptedDevice device; // after everything its threads use
    std::thread streamThread;
};

} // namespace tavosim
