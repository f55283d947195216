// DeviceLink, the commands: what comes from the broker is checked here (on
// the MQTT network thread) and run on the device thread.
#include <algorithm>
#include <cstring>

#include <tavolink.h>

#include "device_link.h"
#include "library.h"
#include "log.h"

namespace tavobridge {

namespace {

using std::chrono::milliseconds;

constexpr std::size_t kMaxCommands = 16; // waiting commands per device
constexpr int kKeyRetries = 3;           // the device refuses keys that come too fast
constexpr auto kKeyGap = milliseconds(30);

} // namespace

void DeviceLink::OnMessage(IncomingMessage m)
{
    const std::string head = Topic("cmd/");
    if (m.topic.compare(0, head.size(), head) != 0)
        return;
    const std::string name = m.topic.substr(head.size());
    const std::string ownReplies = Topic("cmd/" + name + "/reply");
    std::string replyTopic = ownReplies;
    if (!m.responseTopic.empty()) {
        // Replies go only below the command's own reply topic, so that a request
        // cannot make the bridge publish into another device's data topics.
        if (m.responseTopic == ownReplies ||
            m.responseTopic.compare(0, ownReplies.size() + 1, ownReplies + "/") == 0) {
            replyTopic = m.responseTopic;
        } else {
            Reply(name, ownReplies, m.correlation, false,
                  "the response topic must be " + ownReplies + " or below it; nothing was sent");
            return;
        }
    }
    if (m.retained) {
        // A retained command would run again at every reconnection of the bridge.
        Reply(name, replyTopic, m.correlation, false,
              "retained commands are refused; publish without retain");
        return;
    }
    ParsedCommand parsed = ParseCommand(name, m.payload);
    if (!parsed.command) {
        LogInfo("device " + device_.name + ": command " + name + " refused: " + parsed.error);
        Reply(name, replyTopic, m.correlation, false, parsed.error);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (commands_.size() < kMaxCommands) {
            commands_.push_back({name, *parsed.command, replyTopic, m.correlation});
            wake_.notify_all();
            return;
        }
    }
    Reply(name, replyTopic, m.correlation, false,
          "too many commands are waiting for this device; try again");
}

void DeviceLink::Reply(const std::string &name, const std::string &topic,
                       const std::string &correlation, bool ok, const std::string &text)
{
    const uint64_t seq = NextSeq("cmd/" + name + "/reply");
    mqtt_->Publish(topic, EncodeReply(seq, name, ok, text), 1, false, seq, correlation);
}

void DeviceLink::RunCommand(const PendingCommand &c)
{
    uint32_t rc = 0;
    std::string done;
    if (const auto *key = std::get_if<KeyCommand>(&c.command)) {
        rc = TavoSetKey(handle_, key->code);
        for (int retry = 0; rc == Tavo_KeyError && retry < kKeyRetries; ++retry) {
            std::this_thread::sleep_for(kKeyGap);
            rc = TavoSetKey(handle_, key->code);
        }
        done = "key " + std::to_string(key->code) + " pressed";
    } else if (const auto *out = std::get_if<OutputCommand>(&c.command)) {
        rc = TavoWriteIO(ports_[4 + out->output - 1], out->level);
        done = "output " + std::to_string(out->output) + " set to " + std::to_string(out->level);
    } else {
        rc = TavoReset(handle_);
        if (rc == 0) {
            done = "the device restarts; the bridge reconnects";
            lost_ = true;
            lossReason_ = "reset by a command";
        }
    }
    LogInfo("device " + device_.name + ": command " + c.name + ": " +
            (rc == 0 ? done : DescribeCode(rc)));
    Reply(c.name, c.replyTopic, c.correlation, rc == 0, rc == 0 ? done : DescribeCode(rc));
    if (rc != 0)
        Failed(rc, "running a command");
}

} // namespace tavobridge
