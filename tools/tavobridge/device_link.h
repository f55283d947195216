// One device on the broker: a thread that holds the device's connection
// (reopened with backoff after every loss), polls what the configuration
// publishes, streams samples, runs the commands that came from the broker,
// and an MQTT link of its own whose last will marks the device offline.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "config.h"
#include "mqtt_link.h"
#include "payloads.h"

namespace tavobridge {

class DeviceLink {
public:
    DeviceLink(const Config &config, const DeviceConfig &device, int64_t bridgeStart);
    ~DeviceLink();
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

    void Start();
    // Publishes the device offline, closes its connection and the link.
    void Stop();

private:
    struct PendingCommand {
        std::string name; // key, output, reset
        Command command;
        std::string replyTopic;
        std::string correlation;
    };
    struct Batch {
        uint64_t seq;
        std::size_t samples;
        std::string payload;
    };

    void Run();
    bool Open();
    void Serve();
    void Close();
    bool Failed(uint32_t code, const char *what); // true when the link is lost

    void OnMessage(IncomingMessage message);
    void Reply(const std::string &name, const std::string &topic, const std::string &correlation,
               bool ok, const std::string &text);
    void RunCommand(const PendingCommand &c);

    void PublishState();
    void PollPosition();
    void PollIo();
    void PollLcd();
    void StartStream();
    void ReadStream(int waitMs);
    void FlushBatch();
    void PumpQueue();

    uint64_t NextSeq(const std::string &topic);
    std::string Topic(const std::string &leaf) const;
    bool Wait(std::chrono::milliseconds timeout); // true when stopping
    static void OnData(int32_t handle, int32_t entries, void *self);

    const Config &config_;
    const DeviceConfig &device_;
    std::unique_ptr<MqttLink> mqtt_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> announce_{false}; // the broker (re)connected: publish state and LCD again

    std::mutex mutex_; // guards commands_ and wakes the thread
    std::condition_variable wake_;
    std::deque<PendingCommand> commands_;
    bool dataReady_ = false; // the library's FIFO holds a batch
    std::mutex seqMutex_;
    std::map<std::string, uint64_t> seq_;

    // Device side, used by the device thread only.
    int32_t handle_ = 0;
    int32_t axes_[3] = {};
    int32_t ports_[8] = {};
    bool lost_ = false;
    std::string lossReason_;
    StateReport state_;
    std::string lcd_;
    bool streaming_ = false;
    int32_t entrySize_ = 0;
    std::vector<uint8_t> fifo_;
    struct Field {
        int32_t offset = 0, size = 0;
    };
    Field trigger_;
    Field fields_[3][4];
    std::vector<Sample> batch_;
    bool batchLoss_ = false;
    std::chrono::steady_clock::time_point batchDeadline_;
    std::deque<Batch> queue_;
    std::size_t queued_ = 0; // samples in queue_
    bool dropping_ = false;  // the queue is full (logged once per outage)
};

} // namespace tavobridge
