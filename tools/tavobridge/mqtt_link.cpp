/*
 * Keeps one MQTT client connected from a thread of its own: Run() connects, drives the network
 * loop and, after a loss, retries with a doubling delay. The library's callbacks run inside that
 * loop and maintain connected_ and pending_, while other threads call Publish(), Ready() and
 * Stop(). Nothing is stored for a broker that is away: Publish() returns false and the caller
 * decides what to keep. A refused login or a TLS failure is not retried but stops the whole bridge
 * through RequestStop().
 */
#include "mqtt_link.h"

#include <cerrno>
#include <cstring>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include "log.h"
#include "shutdown.h"

namespace tavobridge {

namespace {
// Applied by Ready() alone. Publish() does not check it, so callers that skip Ready(), as for
// state messages, are not held back by a busy sample stream.
constexpr std::size_t kMaxPending = 64; // messages on their way at once
} // namespace

void MqttInit()
{
    mosquitto_lib_init();
}
void MqttCleanup()
{
    mosquitto_lib_cleanup();
}

MqttLink::MqttLink(const Config &config, Setup setup) : config_(config), setup_(std::move(setup))
{
    // Passing this makes it the self argument of the callbacks. The clean start means that the
    // broker keeps no subscriptions, so OnConnect() makes them each time.
    mosq_ = mosquitto_new(setup_.clientId.c_str(), true, this);
    if (mosq_ == nullptr)
        throw std::runtime_error("cannot create an MQTT client (out of memory)");
    // Version 5 is needed for the properties used here: the sequence number, response topic and
    // correlation data.
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // Tells the library that several threads use the client although its own network thread is not
    // started; Run() calls the loop itself.
    mosquitto_threaded_set(mosq_, true);
    mosquitto_connect_v5_callback_set(mosq_, &MqttLink::OnConnect);
    mosquitto_disconnect_v5_callback_set(mosq_, &MqttLink::OnDisconnect);
    mosquitto_publish_v5_callback_set(mosq_, &MqttLink::OnPublish);
    mosquitto_message_v5_callback_set(mosq_, &MqttLink::OnMessage);
    mosquitto_log_callback_set(mosq_, &MqttLink::OnLog);
    const BrokerConfig &b = config_.broker;
    if (!b.user.empty())
        mosquitto_username_pw_set(mosq_, b.user.c_str(),
                                  b.password.empty() ? nullptr : b.password.c_str());
    // The will is part of the connect request, so it has to be set before Start().
    if (!setup_.willTopic.empty())
        mosquitto_will_set_v5(mosq_, setup_.willTopic.c_str(),
                              static_cast<int>(setup_.willPayload.size()),
                              setup_.willPayload.data(), 1, true, nullptr);
    if (b.tls) {
        // An empty setting is passed as null, which means not given; an empty string would be
        // taken as a file name.
        const int rc = mosquitto_tls_set(mosq_, b.caFile.empty() ? nullptr : b.caFile.c_str(),
                                         b.caPath.empty() ? nullptr : b.caPath.c_str(),
                                         b.certFile.empty() ? nullptr : b.certFile.c_str(),
                                         b.keyFile.empty() ? nullptr : b.keyFile.c_str(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            throw std::runtime_error(std::string("TLS setup failed: ") + mosquitto_strerror(rc) +
                                     "; check broker.ca_file, cert_file and key_file");
        if (b.tlsNoVerify) {
            mosquitto_tls_opts_set(mosq_, 0, nullptr, nullptr); // SSL_VERIFY_NONE
            mosquitto_tls_insecure_set(mosq_, true);
        } else {
            mosquitto_tls_opts_set(mosq_, 1, nullptr, nullptr); // SSL_VERIFY_PEER
        }
    }
}

// The thread must have ended before the client it uses is destroyed.
MqttLink::~MqttLink()
{
    Stop(std::chrono::milliseconds(0));
    mosquitto_destroy(mosq_);
}

void MqttLink::Start()
{
    thread_ = std::thread([this] { Run(); });
}

// Waits up to drain for open acknowledgements, then disconnects and joins the thread. Without a
// running thread it does nothing, so the destructor may call it again.
void MqttLink::Stop(std::chrono::milliseconds drain)
{
    if (!thread_.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Once the connection is gone no acknowledgement can come, so waiting on would be
        // pointless.
        changed_.wait_for(lock, drain, [this] { return pending_.empty() || !connected_; });
    }
    // Set before the disconnect, so that Run() takes the end of its loop for a stop and does not
    // reconnect.
    stopping_ = true;
    mosquitto_disconnect(mosq_); // queued; the network thread writes it and ends
    changed_.notify_all();
    thread_.join();
}

// Senders of bulk data ask this first, so that a slow broker fills their own bounded queue and not
// the client's memory.
bool MqttLink::Ready() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connected_ && pending_.size() < kMaxPending;
}

// True means that the client took the message, not that the broker has it.
bool MqttLink::Publish(const std::string &topic, const std::string &payload, int qos, bool retain,
                       uint64_t seq, const std::string &correlation)
{
    if (!connected_)
        return false;
    mosquitto_property *props = nullptr;
    mosquitto_property_add_string_pair(&props, MQTT_PROP_USER_PROPERTY, "seq",
                                       std::to_string(seq).c_str());
    if (!correlation.empty())
        mosquitto_property_add_binary(&props, MQTT_PROP_CORRELATION_DATA, correlation.data(),
                                      static_cast<uint16_t>(correlation.size()));
    int mid = 0;
    // Held until the id is in pending_. OnPublish() needs the same lock, so it cannot erase the id
    // before it is inserted; such an id would stay and take up one of the places Ready() counts.
    std::lock_guard<std::mutex> lock(mutex_);
    const int rc =
        mosquitto_publish_v5(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), qos, retain, props);
    mosquitto_property_free_all(&props);
    if (rc != MOSQ_ERR_SUCCESS)
        return false;
    // The acknowledgement may have come already (QoS 0 is "acknowledged" once written).
    pending_.insert(mid);
    return true;
}

// The first call hands over host and port; mosquitto_reconnect() uses them again. errno is cleared
// so that an old value is not reported as the cause.
void MqttLink::Connect(bool first, int &rc)
{
    const BrokerConfig &b = config_.broker;
    errno = 0;
    rc = first ? mosquitto_connect_bind_v5(mosq_, b.host.c_str(), b.port, b.keepaliveS, nullptr,
                                           nullptr)
               : mosquitto_reconnect(mosq_);
}

void MqttLink::Run()
{
    const BrokerConfig &b = config_.broker;
    const std::string where = b.host + ":" + std::to_string(b.port);
    int delayMs = config_.reconnectMinMs;
    bool first = true, reported = false;
    while (!stopping_) {
        int rc = MOSQ_ERR_SUCCESS;
        Connect(first, rc);
        first = false;
        // Saved at once, because later calls may overwrite errno before the warning is built.
        const int connectErrno = errno;
        bool wasConnected = false;
        if (rc == MOSQ_ERR_SUCCESS) {
            // After Stop() the loop goes on until the DISCONNECT is written (the
            // broker then sends no last will), for a second at most.
            std::chrono::steady_clock::time_point until{};
            while (true) {
                // Returns after about 100 ms without traffic, which bounds how long a stop goes
                // unnoticed.
                rc = mosquitto_loop(mosq_, 100, 1);
                // An open socket is not enough: connected_ is set when the broker accepts the
                // client. If it keeps dropping the connection before that, the delay goes on
                // growing.
                if (connected_)
                    wasConnected = true;
                if (rc != MOSQ_ERR_SUCCESS)
                    break;
                if (stopping_) {
                    const auto now = std::chrono::steady_clock::now();
                    // The zero value means not started yet; the first pass after the stop request
                    // sets the limit.
                    if (until == std::chrono::steady_clock::time_point{})
                        until = now + std::chrono::seconds(1);
                    else if (now > until)
                        break;
                }
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            connected_ = false;
            // Acknowledgements of the old connection may never come; ids left here would keep
            // Ready() false after the reconnection.
            pending_.clear();
        }
        changed_.notify_all();
        if (stopping_)
            break;
        std::string error;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The same credentials would be refused again, so the thread ends instead of retrying.
            if (refused_) {
                LogError("the broker at " + where + " refused client '" + setup_.clientId +
                         "': " + refusal_ +
                         "; check broker.user, the password file and the broker's password file");
                RequestStop(kExitBrokerRefused);
                return;
            }
            error = lastError_;
        }
        if (rc == MOSQ_ERR_TLS) {
            LogError(
                "TLS connection to the broker at " + where + " failed" +
                (error.empty() ? std::string() : ": " + error) +
                "; the broker's certificate must be signed by the CA of broker.ca_file (and name "
                "broker.host), or the CA and key files are wrong");
            RequestStop(kExitTls);
            return;
        }
        // A connection that had worked starts a new outage, with the shortest delay and a fresh
        // warning.
        if (wasConnected) {
            delayMs = config_.reconnectMinMs;
            reported = false;
        }
        if (!reported) {
            std::string why = rc == MOSQ_ERR_ERRNO
                                  ? std::strerror(connectErrno ? connectErrno : errno)
                                  : mosquitto_strerror(rc);
            LogWarning("broker " + where + " not reachable for client '" + setup_.clientId + "' (" +
                       why + "); retrying with backoff from " + std::to_string(delayMs) +
                       " ms up to " + std::to_string(config_.reconnectMaxMs) + " ms");
            reported = true;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // Stop() cuts this wait short through changed_, so a long delay does not hold up the
        // shutdown.
        changed_.wait_for(lock, std::chrono::milliseconds(delayMs),
                          [this] { return stopping_.load(); });
        delayMs = std::min(delayMs * 2, config_.reconnectMaxMs);
    }
}

// Runs for every answer to a connect request. Codes about the login or a ban are marked as final;
// others leave connected_ false and Run() tries again.
void MqttLink::OnConnect(mosquitto *m, void *self, int rc, int, const mosquitto_property *)
{
    auto *link = static_cast<MqttLink *>(self);
    if (rc != 0) {
        std::lock_guard<std::mutex> lock(link->mutex_);
        if (rc == MQTT_RC_BAD_USERNAME_OR_PASSWORD || rc == MQTT_RC_NOT_AUTHORIZED ||
            rc == MQTT_RC_BANNED || rc == MQTT_RC_BAD_AUTHENTICATION_METHOD) {
            link->refused_ = true;
            link->refusal_ = mosquitto_reason_string(rc);
        }
        return;
    }
    // Retain-as-published keeps the retain flag of live messages, so that a
    // retained command is seen as one and refused at once, not only after the
    // next reconnection.
    for (const std::string &topic : link->setup_.subscriptions)
        mosquitto_subscribe_v5(m, nullptr, topic.c_str(), 1, MQTT_SUB_OPT_RETAIN_AS_PUBLISHED,
                               nullptr);
    // Set before onConnected runs, since that wakes the device thread, whose Publish() would
    // otherwise be turned away.
    link->connected_ = true;
    LogInfo("client '" + link->setup_.clientId + "' connected to the broker");
    if (link->setup_.onConnected)
        link->setup_.onConnected();
}

// Wakes a Stop() that is waiting for acknowledgements.
void MqttLink::OnDisconnect(mosquitto *, void *self, int, const mosquitto_property *)
{
    auto *link = static_cast<MqttLink *>(self);
    link->connected_ = false;
    link->changed_.notify_all();
}

void MqttLink::OnPublish(mosquitto *, void *self, int mid, int, const mosquitto_property *)
{
    auto *link = static_cast<MqttLink *>(self);
    {
        std::lock_guard<std::mutex> lock(link->mutex_);
        // Erasing an id that is no longer there does nothing, so a late acknowledgement after a
        // reconnection does no harm.
        link->pending_.erase(mid);
    }
    link->changed_.notify_all();
}

// Copies everything into in, because the message and its properties belong to the library and end
// with the callback.
void MqttLink::OnMessage(mosquitto *, void *self, const mosquitto_message *msg,
                         const mosquitto_property *props)
{
    auto *link = static_cast<MqttLink *>(self);
    IncomingMessage in;
    in.topic = msg->topic;
    if (msg->payloadlen > 0)
        in.payload.assign(static_cast<const char *>(msg->payload), msg->payloadlen);
    in.retained = msg->retain;
    char *response = nullptr;
    // The library allocates the string for the caller, so it is freed here; the same holds for the
    // correlation data.
    if (mosquitto_property_read_string(props, MQTT_PROP_RESPONSE_TOPIC, &response, false)) {
        in.responseTopic = response;
        free(response);
    }
    void *data = nullptr;
    uint16_t length = 0;
    if (mosquitto_property_read_binary(props, MQTT_PROP_CORRELATION_DATA, &data, &length, false)) {
        // Binary data that may contain zero bytes, so it is copied by length.
        in.correlation.assign(static_cast<const char *>(data), length);
        free(data);
    }
    if (link->setup_.onMessage)
        link->setup_.onMessage(std::move(in));
}

// Keeps the latest error text for the TLS message in Run(), since the return code alone does not
// give the cause.
void MqttLink::OnLog(mosquitto *, void *self, int level, const char *text)
{
    if (level != MOSQ_LOG_ERR || text == nullptr)
        return;
    auto *link = static_cast<MqttLink *>(self);
    std::lock_guard<std::mutex> lock(link->mutex_);
    link->lastError_ = text;
}

} // namespace tavobridge
