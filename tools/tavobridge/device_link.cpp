/*
 * Runs one device from a single thread: Run() opens the connection, stays in Serve() until the
 * link is lost or a stop is asked for, closes it, publishes the offline state and waits a growing
 * delay before the next try. Other threads hand work over through commands_, dataReady_ and
 * announce_ and wake the thread through wake_. Polls and stream reads pass their result codes to
 * Failed(), which sets lost_, and the loop in Serve() ends on that flag. Messages leave through
 * mqtt_, numbered per topic by NextSeq().
 */
#include "device_link.h"

#include <algorithm>

#include <tavolink.h>

#include "library.h"
#include "log.h"

namespace tavobridge {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A lost link shows only when a library call fails, so an idle connection needs a request now and
// then.
constexpr auto kProbeInterval = milliseconds(1000);

int64_t UnixMs()
{
    return std::chrono::duration_cast<milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Keeps references to both configurations, which must outlive the link. Nothing connects before
// Start().
DeviceLink::DeviceLink(const Config &config, const DeviceConfig &device, int64_t bridgeStart)
    : config_(config), device_(device)
{
    state_.bridgeStart = bridgeStart;
    state_.identity.address = device.address;
    MqttLink::Setup setup;
    // The device name keeps client ids distinct; a broker closes the older connection when a
    // second one arrives with the same id.
    setup.clientId = config.broker.clientId + "-" + device.name;
    setup.willTopic = Topic("state");
    setup.willPayload = EncodeWill();
    if (device.commands)
        setup.subscriptions.push_back(Topic("cmd/+"));
    // Both handlers run on the MQTT network thread.
    setup.onMessage = [this](IncomingMessage m) { OnMessage(std::move(m)); };
    setup.onConnected = [this] {
        announce_ = true;
        wake_.notify_all();
    };
    mqtt_ = std::make_unique<MqttLink>(config, std::move(setup));
}

DeviceLink::~DeviceLink()
{
    Stop();
}

void DeviceLink::Start()
{
    mqtt_->Start();
    thread_ = std::thread([this] { Run(); });
}

// The device thread ends first because its last state still goes out through mqtt_, which then
// gets up to a second to have it acknowledged. A second call finds no joinable thread and does
// nothing.
void DeviceLink::Stop()
{
    if (!thread_.joinable())
        return;
    stopping_ = true;
    wake_.notify_all();
    thread_.join();
    mqtt_->Stop(milliseconds(1000));
}

std::string DeviceLink::Topic(const std::string &leaf) const
{
    return config_.prefix + "/" + device_.name + "/" + leaf;
}

// Counts from 1 for each topic and goes on across reconnections. The number is used up even when
// the publish then fails, so a subscriber sees a gap.
uint64_t DeviceLink::NextSeq(const std::string &topic)
{
    std::lock_guard<std::mutex> lock(seqMutex_);
    return ++seq_[topic];
}

// Clears dataReady_ under the lock, so the caller has to read the FIFO after waiting. commands_
// and announce_ stay set until the loops take them.
bool DeviceLink::Wait(milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, timeout,
                   [this] { return stopping_ || !commands_.empty() || announce_ || dataReady_; });
    dataReady_ = false;
    return stopping_;
}

// Leaves the samples in the library and just sets the flag: fifo_ and batch_ have no lock and
// belong to the device thread.
void DeviceLink::OnData(int32_t, int32_t, void *self)
{
    auto *link = static_cast<DeviceLink *>(self);
    {
        std::lock_guard<std::mutex> lock(link->mutex_);
        link->dataReady_ = true;
    }
    link->wake_.notify_all();
}

void DeviceLink::Run()
{
    int delayMs = config_.reconnectMinMs;
    // opened tells a reconnection from the first connection; reported limits the "not reachable"
    // warning to one per outage.
    bool opened = false, reported = false;
    while (!stopping_) {
        if (Open()) {
            if (opened)
                ++state_.reconnects;
            opened = true;
            reported = false;
            delayMs = config_.reconnectMinMs;
            state_.online = true;
            state_.reason.clear();
            LogNotice("device " + device_.name + " at " + device_.address + " online (serial " +
                      state_.identity.serial + ", firmware " + state_.identity.firmware + ")");
            PublishState();
            Serve();
            Close();
            if (!stopping_)
                LogWarning("device " + device_.name + " offline: " + lossReason_);
        } else if (!reported) {
            LogWarning("device " + device_.name + " at " + device_.address +
                       " not reachable: " + lossReason_ + "; retrying with backoff up to " +
                       std::to_string(config_.reconnectMaxMs) + " ms");
            reported = true;
        }
        // Reached after a failed Open() as well as after a lost connection, so the retained state
        // carries the latest reason.
        state_.online = false;
        state_.reason = stopping_ ? "the bridge stopped" : lossReason_;
        PublishState();
        if (stopping_)
            break;
        const auto until = Clock::now() + milliseconds(delayMs);
        // Waits in slices of at most 50 ms, so that commands get their refusal and queued samples
        // go out while the device is away.
        while (!stopping_ && Clock::now() < until) {
            if (announce_.exchange(false))
                PublishState();
            std::deque<PendingCommand> waiting;
            {
                // Swapped out under the lock and answered after it, so that replies do not hold up
                // a thread that needs mutex_.
                std::lock_guard<std::mutex> lock(mutex_);
                waiting.swap(commands_);
            }
            for (const PendingCommand &c : waiting)
                Reply(c.name, c.replyTopic, c.correlation, false,
                      "the device is offline; nothing was sent");
            PumpQueue();
            // The cast cuts off fractions: with 0.4 ms left it gives 0, and the added millisecond
            // keeps the loop from spinning until the deadline.
            Wait(std::min(milliseconds(50),
                          std::chrono::duration_cast<milliseconds>(until - Clock::now()) +
                              milliseconds(1)));
        }
        // With a minimum of 500 and a maximum of 3000 the delays are 500, 1000, 2000, 3000, 3000
        // ms; a successful Open() starts again at 500.
        delayMs = std::min(delayMs * 2, config_.reconnectMaxMs);
    }
}

// On failure leaves handle_ at 0 and the cause in lossReason_, which Run() logs and publishes.
bool DeviceLink::Open()
{
    uint32_t address = 0;
    uint32_t rc = TavoGetHostIP(device_.address.c_str(), &address);
    if (rc != 0) {
        lossReason_ = "cannot resolve the address: " + DescribeCode(rc);
        return false;
    }
    char version[64] = "";
    rc = TavoOpen(address, &handle_, config_.connectTimeoutMs, version, sizeof version);
    if (rc != 0) {
        lossReason_ = "cannot connect: " + DescribeCode(rc);
        handle_ = 0;
        return false;
    }
    lost_ = false;
    TavoSetTimeout(handle_, 1000);
    char text[64] = "";
    Identity &id = state_.identity;
    id.firmware = version;
    // The identity is optional: a failed query keeps the value of an earlier connection and does
    // not fail the opening.
    if (TavoGetSerialNumber(handle_, text, sizeof text) == 0)
        id.serial = text;
    text[0] = '\0';
    if (TavoGetIdentNumber(handle_, text, sizeof text) == 0)
        id.ident = text;
    uint32_t iface = 0;
    // The top byte is the major and the next one the minor number: 0x02050000 becomes "2.5".
    if (TavoGetInterfaceVersion(handle_, &iface) == 0)
        id.interfaceVersion =
            std::to_string(iface >> 24) + "." + std::to_string(iface >> 16 & 0xFF);
    uint32_t made = 0, inputs = 0, outputs = 0;
    // Inputs go to ports_[0..3] and outputs to ports_[4..7]; PollIo() relies on this split.
    if (TavoGetAxis(handle_, axes_, 3, &made) != 0 ||
        TavoGetIO(handle_, ports_, 4, &inputs, ports_ + 4, 4, &outputs) != 0) {
        lossReason_ = "the library has no free handles";
        Close();
        return false;
    }
    // Forgetting the old text makes the first poll after a reconnection publish the LCD even if it
    // has not changed.
    lcd_.clear();
    if (device_.stream.enabled)
        StartStream();
    // StartStream() returns nothing and reports a failure through lost_ and lossReason_.
    if (lost_) {
        Close();
        return false;
    }
    return true;
}

// Does nothing without an open handle, so it may be called twice.
void DeviceLink::Close()
{
    if (handle_ == 0)
        return;
    // Samples already read need no device any more and are sent or queued before the handle goes.
    FlushBatch();
    // The mode goes back before the trigger stops, the reverse of StartStream(). On a lost link
    // these requests could not reach the device.
    if (streaming_ && !lost_) {
        TavoSelectMode(handle_, 0);
        if (device_.stream.trigger == Trigger::Timer)
            TavoEnableTimerTrigger(handle_, 0);
        else if (device_.stream.trigger == Trigger::External)
            TavoEnableExternalTrigger(handle_, 0);
    }
    streaming_ = false;
    TavoClose(handle_);
    handle_ = 0;
}

// False does not mean success: a request refused over a working link is logged and also gives
// false, so callers that need the value check the code too.
bool DeviceLink::Failed(uint32_t code, const char *what)
{
    if (code == 0)
        return false;
    int32_t status = 0;
    TavoGetConnectionStatus(handle_, &status);
    if (IsLinkError(code) || status != 0) {
        // The first cause is kept; later errors on the same link merely follow from it.
        if (!lost_)
            lossReason_ = std::string(what) + ": " + DescribeCode(code);
        lost_ = true;
        return true;
    }
    LogDebug("device " + device_.name + ": " + what + ": " + DescribeCode(code));
    return false;
}

// Retained at QoS 1 on the topic of the last will, so the will replaces this state when the bridge
// dies. The result may be ignored, since a new broker connection sets announce_ and publishes the
// state again.
void DeviceLink::PublishState()
{
    const uint64_t seq = NextSeq("state");
    mqtt_->Publish(Topic("state"), EncodeState(seq, state_), 1, true, seq);
}

void DeviceLink::PollPosition()
{
    std::vector<AxisPosition> axes;
    for (int32_t axis : axes_) {
        AxisPosition p;
        const uint32_t rc = TavoGetPosition(axis, &p.status, &p.counts);
        if (Failed(rc, "reading a position"))
            return;
        // An axis that cannot be read is left out; a lost link ends the poll with no message and
        // no number used.
        if (rc == 0)
            axes.push_back(p);
    }
    const uint64_t seq = NextSeq("position");
    mqtt_->Publish(Topic("position"), EncodePosition(seq, UnixMs(), axes), config_.broker.qos,
                   false, seq);
}

void DeviceLink::PollIo()
{
    std::array<int, 4> levels[2] = {};
    for (int i = 0; i < 8; ++i) {
        int32_t mode = 0, level = 0;
        const uint32_t rc = TavoReadIO(ports_[i], &mode, &level);
        if (Failed(rc, "reading the I/O levels"))
            return;
        // Port 5 becomes levels[1][1], the second output; -1 marks a port that could not be read.
        levels[i / 4][i % 4] = rc == 0 ? level : -1;
    }
    const uint64_t seq = NextSeq("io");
    mqtt_->Publish(Topic("io"), EncodeIo(seq, UnixMs(), levels[0], levels[1]), config_.broker.qos,
                   false, seq);
}

void DeviceLink::PollLcd()
{
    uint8_t buffer[256] = {};
    int32_t length = 0;
    const uint32_t rc = TavoGet_LCD_Data(handle_, buffer, sizeof buffer, &length);
    // Failed() is called first to log the error or mark the loss; the second test also stops on a
    // refused read.
    if (Failed(rc, "reading the LCD") || rc != 0)
        return;
    // Keeps the length within the buffer: 300 becomes 255 and a negative one gives an empty
    // record.
    const std::string record(
        reinterpret_cast<const char *>(buffer),
        static_cast<std::size_t>(std::clamp<int32_t>(length, 0, sizeof buffer - 1)));
    const auto text = LcdText(record);
    if (!text || *text == lcd_)
        return;
    lcd_ = *text;
    const uint64_t seq = NextSeq("lcd");
    mqtt_->Publish(Topic("lcd"), lcd_, config_.broker.qos, true, seq);
}

void DeviceLink::Serve()
{
    auto now = Clock::now();
    auto nextPosition = now, nextIo = now, nextLcd = now;
    auto lastCommand = now;
    // A period of 0 or less switches the poll off. Adding to the planned time avoids drift, and
    // the maximum avoids a burst after a delay: with 100 ms, planned at 1000 and now 1350, the
    // next is due at 1350, so one poll follows at once instead of three.
    const auto due = [](int ms, Clock::time_point &next, Clock::time_point now) {
        if (ms <= 0 || now < next)
            return false;
        next = std::max(next + milliseconds(ms), now);
        return true;
    };
    while (!stopping_ && !lost_) {
        if (announce_.exchange(false)) {
            PublishState();
            if (!lcd_.empty())
                mqtt_->Publish(Topic("lcd"), lcd_, config_.broker.qos, true, NextSeq("lcd"));
        }
        std::deque<PendingCommand> waiting;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting.swap(commands_);
        }
        for (const PendingCommand &c : waiting) {
            // A command earlier in the same round may have lost the link; the rest still get an
            // answer.
            if (lost_)
                Reply(c.name, c.replyTopic, c.correlation, false,
                      "the device link was lost; nothing was sent");
            else
                RunCommand(c);
            // Despite its name this is the time of the last exchange of any kind; polls and probes
            // move it too.
            lastCommand = Clock::now();
        }
        now = Clock::now();
        if (!lost_ && due(device_.positionMs, nextPosition, now))
            PollPosition(), lastCommand = now;
        if (!lost_ && due(device_.ioMs, nextIo, now))
            PollIo(), lastCommand = now;
        if (!lost_ && due(device_.lcdMs, nextLcd, now))
            PollLcd(), lastCommand = now;
        if (!lost_ && now - lastCommand > kProbeInterval) {
            uint32_t version = 0;
            Failed(TavoGetInterfaceVersion(handle_, &version), "checking the link");
            lastCommand = now;
        }
        if (lost_)
            break;
        PumpQueue();
        // While streaming, wakes four times per batch period: 100 ms gives 25 ms, and very short
        // periods give 1 ms. Polls and the batch deadline can only bring the wake-up forward.
        auto next =
            now + (streaming_ ? std::max(milliseconds(1), milliseconds(device_.stream.batchMs) / 4)
                              : milliseconds(100));
        for (auto [ms, t] : {std::pair{device_.positionMs, nextPosition},
                             {device_.ioMs, nextIo},
                             {device_.lcdMs, nextLcd}})
            if (ms > 0)
                next = std::min(next, t);
        if (!batch_.empty())
            next = std::min(next, batchDeadline_);
        const int waitMs = static_cast<int>(std::max<int64_t>(
            0, std::chrono::duration_cast<milliseconds>(next - Clock::now()).count()));
        Wait(milliseconds(waitMs));
        // Reads after every wait, not just after a callback, because a slow stream may not fill a
        // batch before its deadline.
        if (streaming_)
            ReadStream(0);
        if (batch_.size() >= device_.stream.batchMax ||
            (!batch_.empty() && Clock::now() >= batchDeadline_))
            FlushBatch();
    }
}

} // namespace tavobridge
