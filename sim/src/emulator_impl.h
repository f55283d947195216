// Inside the emulator: dispatch, sessions, faults and the sample stream.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "handlers.h"
#include "tavosim/emulator.h"

namespace tavosim {

struct StreamFaults;  // stream.cpp

struct Emulator::Impl final : detail::Services {
  Impl(DeviceConfig config, const std::string& address);
  ~Impl() override;

  // The device model's answer to one request (the ScriptedDevice fallback).
  void handle(const Frame& f, const ClientInfo& client, Reply& r);
  void connection(const ClientInfo& client, bool connected);
  void applyFaults(const Frame& f, detail::Session& s, Reply& r);  // faults.cpp
  void log(const std::string& line);

  // Services
  std::vector<ClientInfo> clients() override;
  std::optional<std::size_t> clientById(uint8_t id) override;
  void closeClient(std::size_t index) override;
  void requestReset() override;
  void streamChanged() override;

  // The stream (stream.cpp): the loop schedules, collectDue builds what is
  // due, sendWithFaults applies the stream faults and sends.
  void streamLoop();
  std::size_t collectDue(Clock::time_point now, std::chrono::nanoseconds period, bool scheduled,
                         Clock::time_point& due);
  void buildPacket(std::size_t count, Clock::time_point now, uint64_t firstTrigger);
  uint64_t sendWithFaults(std::size_t count, const StreamFaults& f, int wrongSender, uint32_t ip,
                          uint16_t port);

  mutable std::mutex mu;
  std::condition_variable cv;        // model changes, datagrams sent
  std::condition_variable streamCv;  // what the stream thread waits for changed
  void wakeStream() { streamCv.notify_all(); }
  DeviceModel model;
  Faults faults;
  detail::HandlerTable table;
  std::map<std::size_t, detail::Session> sessions;
  Log logSink;
  bool logFrames = false;
  bool stopping = false;
  std::atomic<uint64_t> datagrams{0};
  // stream bookkeeping
  uint64_t streamSent = 0;  // timer ticks already streamed
  Clock::time_point streamStart{};
  uint64_t datagramIndex = 0;
  int udpFd = -1, wrongFd = -1;
  std::vector<std::vector<uint8_t>> packets;
  // the stream thread's messages of one pass, kept between passes
  std::vector<mmsghdr> msgs;
  std::vector<iovec> iovs;
  std::vector<std::size_t> segments;  // datagrams per message
  union Control {
    cmsghdr header;
    char bytes[CMSG_SPACE(sizeof(uint16_t))];
  };
  std::vector<Control> controls;  // the segment size of each merged message
  bool gso = true;                // the socket takes segmentation offload
  uint64_t sendQueued();
  ScriptedDevice device;  // after everything its threads use
  std::thread streamThread;
};

}  // namespace tavosim
