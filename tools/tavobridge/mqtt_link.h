// One MQTT 5 connection to the broker (libmosquitto) with its own network
// thread: it connects, reconnects with backoff after a loss, subscribes
// again after each connection and hands incoming command messages to a
// handler. Each device has its own link, so the broker's last will can mark
// that device's state offline when the bridge goes away.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config.h"

struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;

namespace tavobridge {

struct IncomingMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::string responseTopic; // MQTT 5 response topic, or empty
    std::string correlation;   // MQTT 5 correlation data, or empty
};

class MqttLink {
public:
    struct Setup {
        std::string clientId;
        std::string willTopic; // retained last will on this topic
        std::string willPayload;
        std::vector<std::string> subscriptions;
        std::function<void(IncomingMessage)> onMessage; // on the network thread
        std::function<void()> onConnected;              // after each CONNACK
    };

    MqttLink(const Config &config, Setup setup);
    ~MqttLink();
    MqttLink(const MqttLink &) = delete;
    MqttLink &operator=(const MqttLink &) = delete;

    void Start();
    // Waits up to `drain` for the messages on their way, then disconnects
    // (no last will then) and ends the thread.
    void Stop(std::chrono::milliseconds drain);

    bool Connected() const { return connected_; }
    // Fewer messages on their way than the link lets out at once.
    bool Ready() const;
    // Publishes with the sequence number as user property "seq"; false when
    // the broker is not connected (nothing is sent then).
    bool Publish(const std::string &topic, const std::string &payload, int qos, bool retain,
                 uint64_t seq, const std::string &correlation = "");

private:
    void Run();
    void Connect(bool first, int &rc);
    static void OnConnect(mosquitto *, void *self, int rc, int flags, const mosquitto_property *);
    static void OnDisconnect(mosquitto *, void *self, int rc, const mosquitto_property *);
    static void OnPublish(mosquitto *, void *self, int mid, int rc, const mosquitto_property *);
    static void OnMessage(mosquitto *, void *self, const mosquitto_message *,
                          const mosquitto_property *);
    static void OnLog(mosquitto *, void *self, int level, const char *text);

    const Config &config_;
    Setup setup_;
    mosquitto *mosq_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> connected_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<int> pending_; // message ids sent and not yet acknowledged
    std::string lastError_; // the library's last error text (TLS details)
    bool refused_ = false;  // the broker refused the credentials
    std::string refusal_;
};

// Once per process, before the first link.
void MqttInit();
void MqttCleanup();

} // namespace tavobridge
