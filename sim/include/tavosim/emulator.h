// The device emulator: the device model served on the scriptable device.
//
// Emulator answers every command the device knows from its DeviceModel;
// the ScriptedDevice underneath (device()) still records every frame and
// lets a test override the answer to any command with bytes, a Reply or a
// callback (scripts take precedence over the model). The model is shared by
// all clients and guarded by one lock; withModel() runs code under it.
//
//   tavosim::Emulator emu;                      // unique 127.x.y.z:1050
//   emu.withModel([](tavosim::DeviceModel& m) { m.state.axes[0].errorMask = 1; });
//   emu.device().waitForRequests(3, 1s);
//
// At most 8 clients are served at once (DeviceConfig::maxClients); a ninth
// connection is accepted and closed at once (FIN). The destructor stops the
// stream and the server and joins all threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tavosim/config.h"
#include "tavosim/faults.h"
#include "tavosim/model.h"
#include "tavosim/scripted_device.h"

namespace tavosim {

class Emulator {
public:
    using Millis = std::chrono::milliseconds;
    using Log = std::function<void(const std::string &)>;

    explicit Emulator(DeviceConfig config = {},
                      const std::string &address = UniqueLoopbackAddress());
    ~Emulator();
    Emulator(const Emulator &) = delete;
    Emulator &operator=(const Emulator &) = delete;

    std::string address() const;
    uint32_t addressHostOrder() const;
    ScriptedDevice &device();

    // Runs `f` with the device's lock held; the stream notices changes at once.
    void withModel(const std::function<void(DeviceModel &)> &f);
    // Waits until `pred` holds for the model (checked after each command and
    // each stream pass) or the timeout passes.
    bool waitForModel(const std::function<bool(const DeviceModel &)> &pred, Millis timeout);

    void setFaults(Faults faults);
    Faults faults() const;
    void setInputLevel(int port, bool level);

    // Connections, commands and (with `frames`) every frame go to `log`.
    void setLog(Log log, bool frames);

    uint64_t datagramsSent() const;
    bool waitForDatagrams(uint64_t n, Millis timeout);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tavosim
