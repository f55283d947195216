#include "device_link.h"

#include <algorithm>
#include <cstring>

#include <tavolink.h>

#include "log.h"

namespace tavobridge {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kMaxCommands = 16;      // waiting commands per device
constexpr auto kProbeInterval = milliseconds(1000);
constexpr int kKeyRetries = 3;                // the device refuses keys that come too fast
constexpr auto kKeyGap = milliseconds(30);

std::string Describe(uint32_t code) {
  char name[64] = "", message[160] = "";
  if (TavoGetErrorInfo(code, name, sizeof name, message, sizeof message) != 0)
    return "the device answered with status " + std::to_string(code);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", code);
  return std::string(name) + " (" + hex + "): " + message;
}

bool IsLinkError(uint32_t code) {
  return code == Tavo_SendError || code == Tavo_ReceiveError || code == Tavo_ConnReset ||
         code == Tavo_ConnTimeout || code == Tavo_InvalidHandle;
}

int64_t UnixMs() {
  return std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

template <class T>
T Read(const uint8_t* entry, int32_t offset) {
  T v;
  std::memcpy(&v, entry + offset, sizeof v);
  return v;
}

}  // namespace

DeviceLink::DeviceLink(const Config& config, const DeviceConfig& device, int64_t bridgeStart)
    : config_(config), device_(device) {
  state_.bridgeStart = bridgeStart;
  state_.identity.address = device.address;
  MqttLink::Setup setup;
  setup.clientId = config.broker.clientId + "-" + device.name;
  setup.willTopic = Topic("state");
  setup.willPayload = EncodeWill();
  if (device.commands) setup.subscriptions.push_back(Topic("cmd/+"));
  setup.onMessage = [this](IncomingMessage m) { OnMessage(std::move(m)); };
  setup.onConnected = [this] {
    announce_ = true;
    wake_.notify_all();
  };
  mqtt_ = std::make_unique<MqttLink>(config, std::move(setup));
}

DeviceLink::~DeviceLink() { Stop(); }

void DeviceLink::Start() {
  mqtt_->Start();
  thread_ = std::thread([this] { Run(); });
}

void DeviceLink::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  wake_.notify_all();
  thread_.join();
  mqtt_->Stop(milliseconds(1000));
}

std::string DeviceLink::Topic(const std::string& leaf) const {
  return config_.prefix + "/" + device_.name + "/" + leaf;
}

uint64_t DeviceLink::NextSeq(const std::string& topic) {
  std::lock_guard<std::mutex> lock(seqMutex_);
  return ++seq_[topic];
}

bool DeviceLink::Wait(milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, timeout, [this] { return stopping_ || !commands_.empty() || announce_ || dataReady_; });
  dataReady_ = false;
  return stopping_;
}

void DeviceLink::OnData(int32_t, int32_t, void* self) {
  auto* link = static_cast<DeviceLink*>(self);
  {
    std::lock_guard<std::mutex> lock(link->mutex_);
    link->dataReady_ = true;
  }
  link->wake_.notify_all();
}

void DeviceLink::Run() {
  int delayMs = config_.reconnectMinMs;
  bool opened = false, reported = false;
  while (!stopping_) {
    if (Open()) {
      if (opened) ++state_.reconnects;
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
      if (!stopping_) LogWarning("device " + device_.name + " offline: " + lossReason_);
    } else if (!reported) {
      LogWarning("device " + device_.name + " at " + device_.address + " not reachable: " +
                 lossReason_ + "; retrying with backoff up to " +
                 std::to_string(config_.reconnectMaxMs) + " ms");
      reported = true;
    }
    state_.online = false;
    state_.reason = stopping_ ? "the bridge stopped" : lossReason_;
    PublishState();
    if (stopping_) break;
    const auto until = Clock::now() + milliseconds(delayMs);
    while (!stopping_ && Clock::now() < until) {
      if (announce_.exchange(false)) PublishState();
      std::deque<PendingCommand> waiting;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting.swap(commands_);
      }
      for (const PendingCommand& c : waiting)
        Reply(c.name, c.replyTopic, c.correlation, false, "the device is offline; nothing was sent");
      PumpQueue();
      Wait(std::min(milliseconds(50), std::chrono::duration_cast<milliseconds>(until - Clock::now()) +
                                          milliseconds(1)));
    }
    delayMs = std::min(delayMs * 2, config_.reconnectMaxMs);
  }
}

bool DeviceLink::Open() {
  uint32_t address = 0;
  uint32_t rc = TavoGetHostIP(device_.address.c_str(), &address);
  if (rc != 0) {
    lossReason_ = "cannot resolve the address: " + Describe(rc);
    return false;
  }
  char version[64] = "";
  rc = TavoOpen(address, &handle_, config_.connectTimeoutMs, version, sizeof version);
  if (rc != 0) {
    lossReason_ = "cannot connect: " + Describe(rc);
    handle_ = 0;
    return false;
  }
  lost_ = false;
  TavoSetTimeout(handle_, 1000);
  char text[64] = "";
  Identity& id = state_.identity;
  id.firmware = version;
  if (TavoGetSerialNumber(handle_, text, sizeof text) == 0) id.serial = text;
  text[0] = '\0';
  if (TavoGetIdentNumber(handle_, text, sizeof text) == 0) id.ident = text;
  uint32_t iface = 0;
  if (TavoGetInterfaceVersion(handle_, &iface) == 0)
    id.interfaceVersion = std::to_string(iface >> 24) + "." + std::to_string(iface >> 16 & 0xFF);
  uint32_t made = 0, inputs = 0, outputs = 0;
  if (TavoGetAxis(handle_, axes_, 3, &made) != 0 ||
      TavoGetIO(handle_, ports_, 4, &inputs, ports_ + 4, 4, &outputs) != 0) {
    lossReason_ = "the library has no free handles";
    Close();
    return false;
  }
  lcd_.clear();
  if (device_.stream.enabled) StartStream();
  if (lost_) {
    Close();
    return false;
  }
  return true;
}

void DeviceLink::Close() {
  if (handle_ == 0) return;
  FlushBatch();
  if (streaming_ && !lost_) {
    TavoSelectMode(handle_, 0);
    if (device_.stream.trigger == Trigger::Timer) TavoEnableTimerTrigger(handle_, 0);
    else if (device_.stream.trigger == Trigger::External) TavoEnableExternalTrigger(handle_, 0);
  }
  streaming_ = false;
  TavoClose(handle_);
  handle_ = 0;
}

bool DeviceLink::Failed(uint32_t code, const char* what) {
  if (code == 0) return false;
  int32_t status = 0;
  TavoGetConnectionStatus(handle_, &status);
  if (IsLinkError(code) || status != 0) {
    if (!lost_) lossReason_ = std::string(what) + ": " + Describe(code);
    lost_ = true;
    return true;
  }
  LogDebug("device " + device_.name + ": " + what + ": " + Describe(code));
  return false;
}

void DeviceLink::StartStream() {
  const StreamConfig& s = device_.stream;
  uint32_t rc = TavoSizeOfFIFOEntry(handle_, &entrySize_);
  void* at = nullptr;
  rc = rc ? rc : TavoGetDataFieldPtr(handle_, nullptr, 0, 1, &at, &trigger_.size);
  trigger_.offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(at));
  for (uint32_t axis = 0; axis < 3 && rc == 0; ++axis)
    for (uint32_t f = 0; f < 4 && rc == 0; ++f) {
      rc = TavoGetDataFieldPtr(handle_, nullptr, axis + 1, 1000 + f, &at, &fields_[axis][f].size);
      fields_[axis][f].offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(at));
    }
  // Room for two seconds of samples in the library's FIFO.
  const double rate = s.trigger == Trigger::Timer ? 1e6 / s.periodUs : 10000.0;
  const double bytes = std::clamp(rate * 2.0 * 64.0, 2000.0, 64.0 * 1024 * 1024);
  rc = rc ? rc : TavoSetFIFOSize(handle_, static_cast<uint32_t>(bytes));
  const char* step = "setting up the stream";
  if (rc == 0 && s.trigger == Trigger::Timer) {
    uint32_t ticks = 0;
    TavoGetTimerTriggerTicks(handle_, &ticks);
    step = "setting the timer trigger period";
    rc = TavoSetTimerTriggerPeriod(handle_, s.periodUs * std::max<uint32_t>(ticks, 1));
    if (rc == 0) {
      step = "starting the timer trigger";
      rc = TavoEnableTimerTrigger(handle_, 1);
    }
  } else if (rc == 0 && s.trigger == Trigger::External) {
    step = "switching the external trigger on";
    rc = TavoEnableExternalTrigger(handle_, 1);
  }
  // The library calls back once a whole batch waits in its FIFO; smaller
  // batches are read at the latest a quarter of batch_ms after they began.
  if (rc == 0) {
    step = "setting the data callback";
    rc = TavoSetDataCallback(handle_, this, 1, static_cast<int32_t>(s.batchMax), &DeviceLink::OnData);
  }
  if (rc == 0) {
    step = "switching to soft-realtime mode";
    rc = TavoSelectMode(handle_, 1);
  }
  if (rc != 0) {
    lossReason_ = std::string(step) + " failed: " + Describe(rc);
    if (rc == Tavo_AccNotAllowed) lossReason_ += " (another client holds the device's master role)";
    lost_ = true;
    return;
  }
  fifo_.assign(static_cast<std::size_t>(s.batchMax) * entrySize_, 0);
  batch_.clear();
  batch_.reserve(s.batchMax);
  streaming_ = true;
}

void DeviceLink::ReadStream(int waitMs) {
  const StreamConfig& s = device_.stream;
  const uint32_t want = s.batchMax - static_cast<uint32_t>(batch_.size());
  uint32_t got = 0;
  const uint32_t rc = TavoReadFIFOData(handle_, fifo_.data(), want, &got, waitMs);
  if (rc == Tavo_FIFOOverflow) {
    batchLoss_ = true;
    ++state_.deviceLosses;
    LogWarning("device " + device_.name + ": samples were lost before they reached the bridge "
               "(the library's FIFO overflowed); the next batch has the loss flag");
    PublishState();
  } else if (rc != 0) {
    Failed(rc, "reading the samples");
    return;
  }
  for (uint32_t i = 0; i < got; ++i) {
    const uint8_t* e = fifo_.data() + static_cast<std::size_t>(i) * entrySize_;
    Sample sample;
    sample.trigger = Read<uint16_t>(e, trigger_.offset);
    for (int a = 0; a < 3; ++a) {
      Sample::Axis& x = sample.axes[a];
      x.status = Read<uint16_t>(e, fields_[a][0].offset);
      x.position = Read<int64_t>(e, fields_[a][1].offset);
      x.timestamp = Read<uint32_t>(e, fields_[a][2].offset);
      x.analogue = Read<uint32_t>(e, fields_[a][3].offset);
    }
    if (batch_.empty()) batchDeadline_ = Clock::now() + milliseconds(s.batchMs);
    batch_.push_back(sample);
  }
}

void DeviceLink::FlushBatch() {
  if (batch_.empty()) return;
  const uint64_t seq = NextSeq("samples");
  const std::size_t n = batch_.size();
  if (queued_ + n > device_.stream.queueSamples) {
    state_.droppedSamples += n;
    if (!dropping_)
      LogWarning("device " + device_.name + ": the sample queue is full (" +
                 std::to_string(device_.stream.queueSamples) +
                 " samples) while the broker is away; further samples are dropped and counted");
    dropping_ = true;
  } else {
    Batch b{seq, n, device_.stream.format == SampleFormat::Json ? EncodeBatchJson(seq, batch_, batchLoss_)
                                                                : EncodeBatchBinary(seq, batch_, batchLoss_)};
    queued_ += n;
    queue_.push_back(std::move(b));
  }
  batch_.clear();
  batchLoss_ = false;
  PumpQueue();
}

void DeviceLink::PumpQueue() {
  const bool wasDropping = dropping_;
  while (!queue_.empty() && mqtt_->Ready()) {
    Batch& b = queue_.front();
    if (!mqtt_->Publish(Topic("samples"), b.payload, config_.broker.qos, false, b.seq)) break;
    queued_ -= b.samples;
    queue_.pop_front();
  }
  if (wasDropping && queued_ < device_.stream.queueSamples / 2 + 1 && mqtt_->Connected()) {
    dropping_ = false;
    LogNotice("device " + device_.name + ": the broker is back; " +
              std::to_string(state_.droppedSamples) + " samples dropped in all");
    PublishState();
  }
}

void DeviceLink::PublishState() {
  const uint64_t seq = NextSeq("state");
  mqtt_->Publish(Topic("state"), EncodeState(seq, state_), 1, true, seq);
}

void DeviceLink::PollPosition() {
  std::vector<AxisPosition> axes;
  for (int32_t axis : axes_) {
    AxisPosition p;
    const uint32_t rc = TavoGetPosition(axis, &p.status, &p.counts);
    if (Failed(rc, "reading a position")) return;
    if (rc == 0) axes.push_back(p);
  }
  const uint64_t seq = NextSeq("position");
  mqtt_->Publish(Topic("position"), EncodePosition(seq, UnixMs(), axes), config_.broker.qos, false, seq);
}

void DeviceLink::PollIo() {
  std::array<int, 4> levels[2] = {};
  for (int i = 0; i < 8; ++i) {
    int32_t mode = 0, level = 0;
    const uint32_t rc = TavoReadIO(ports_[i], &mode, &level);
    if (Failed(rc, "reading the I/O levels")) return;
    levels[i / 4][i % 4] = rc == 0 ? level : -1;
  }
  const uint64_t seq = NextSeq("io");
  mqtt_->Publish(Topic("io"), EncodeIo(seq, UnixMs(), levels[0], levels[1]), config_.broker.qos, false, seq);
}

void DeviceLink::PollLcd() {
  uint8_t buffer[256] = {};
  int32_t length = 0;
  const uint32_t rc = TavoGet_LCD_Data(handle_, buffer, sizeof buffer, &length);
  if (Failed(rc, "reading the LCD") || rc != 0) return;
  const std::string record(reinterpret_cast<const char*>(buffer),
                           static_cast<std::size_t>(std::clamp<int32_t>(length, 0, sizeof buffer - 1)));
  const auto text = LcdText(record);
  if (!text || *text == lcd_) return;
  lcd_ = *text;
  const uint64_t seq = NextSeq("lcd");
  mqtt_->Publish(Topic("lcd"), lcd_, config_.broker.qos, true, seq);
}

void DeviceLink::Serve() {
  auto now = Clock::now();
  auto nextPosition = now, nextIo = now, nextLcd = now;
  auto lastCommand = now;
  const auto due = [](int ms, Clock::time_point& next, Clock::time_point now) {
    if (ms <= 0 || now < next) return false;
    next = std::max(next + milliseconds(ms), now);
    return true;
  };
  while (!stopping_ && !lost_) {
    if (announce_.exchange(false)) {
      PublishState();
      if (!lcd_.empty()) mqtt_->Publish(Topic("lcd"), lcd_, config_.broker.qos, true, NextSeq("lcd"));
    }
    std::deque<PendingCommand> waiting;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting.swap(commands_);
    }
    for (const PendingCommand& c : waiting) {
      if (lost_) Reply(c.name, c.replyTopic, c.correlation, false, "the device link was lost; nothing was sent");
      else RunCommand(c);
      lastCommand = Clock::now();
    }
    now = Clock::now();
    if (!lost_ && due(device_.positionMs, nextPosition, now)) PollPosition(), lastCommand = now;
    if (!lost_ && due(device_.ioMs, nextIo, now)) PollIo(), lastCommand = now;
    if (!lost_ && due(device_.lcdMs, nextLcd, now)) PollLcd(), lastCommand = now;
    if (!lost_ && now - lastCommand > kProbeInterval) {
      uint32_t version = 0;
      Failed(TavoGetInterfaceVersion(handle_, &version), "checking the link");
      lastCommand = now;
    }
    if (lost_) break;
    PumpQueue();
    auto next = now + (streaming_ ? std::max(milliseconds(1), milliseconds(device_.stream.batchMs) / 4)
                                  : milliseconds(100));
    for (auto [ms, t] : {std::pair{device_.positionMs, nextPosition}, {device_.ioMs, nextIo}, {device_.lcdMs, nextLcd}})
      if (ms > 0) next = std::min(next, t);
    if (!batch_.empty()) next = std::min(next, batchDeadline_);
    const int waitMs = static_cast<int>(std::max<int64_t>(
        0, std::chrono::duration_cast<milliseconds>(next - Clock::now()).count()));
    Wait(milliseconds(waitMs));
    if (streaming_) ReadStream(0);
    if (batch_.size() >= device_.stream.batchMax || (!batch_.empty() && Clock::now() >= batchDeadline_))
      FlushBatch();
  }
}

void DeviceLink::OnMessage(IncomingMessage m) {
  const std::string head = Topic("cmd/");
  if (m.topic.compare(0, head.size(), head) != 0) return;
  const std::string name = m.topic.substr(head.size());
  const std::string ownReplies = Topic("cmd/" + name + "/reply");
  std::string replyTopic = ownReplies;
  if (!m.responseTopic.empty()) {
    // Replies go only below the command's own reply topic, so that a request
    // cannot make the bridge publish into another device's data topics.
    if (m.responseTopic == ownReplies || m.responseTopic.compare(0, ownReplies.size() + 1, ownReplies + "/") == 0) {
      replyTopic = m.responseTopic;
    } else {
      Reply(name, ownReplies, m.correlation, false,
            "the response topic must be " + ownReplies + " or below it; nothing was sent");
      return;
    }
  }
  if (m.retained) {
    // A retained command would run again at every reconnection of the bridge.
    Reply(name, replyTopic, m.correlation, false, "retained commands are refused; publish without retain");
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
  Reply(name, replyTopic, m.correlation, false, "too many commands are waiting for this device; try again");
}

void DeviceLink::Reply(const std::string& name, const std::string& topic, const std::string& correlation,
                       bool ok, const std::string& text) {
  const uint64_t seq = NextSeq("cmd/" + name + "/reply");
  mqtt_->Publish(topic, EncodeReply(seq, name, ok, text), 1, false, seq, correlation);
}

void DeviceLink::RunCommand(const PendingCommand& c) {
  uint32_t rc = 0;
  std::string done;
  if (const auto* key = std::get_if<KeyCommand>(&c.command)) {
    rc = TavoSetKey(handle_, key->code);
    for (int retry = 0; rc == Tavo_KeyError && retry < kKeyRetries; ++retry) {
      std::this_thread::sleep_for(kKeyGap);
      rc = TavoSetKey(handle_, key->code);
    }
    done = "key " + std::to_string(key->code) + " pressed";
  } else if (const auto* out = std::get_if<OutputCommand>(&c.command)) {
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
  LogInfo("device " + device_.name + ": command " + c.name + ": " + (rc == 0 ? done : Describe(rc)));
  Reply(c.name, c.replyTopic, c.correlation, rc == 0, rc == 0 ? done : Describe(rc));
  if (rc != 0) Failed(rc, "running a command");
}

}  // namespace tavobridge
