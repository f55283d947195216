// One device's stream, on the library's public interface: connect, choose
// the trigger, switch soft-realtime mode on, and a thread that reads the
// FIFO into the DeviceFeed (and a Recording, while one runs) and polls
// the input levels, which also notices a device that is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "DeviceFeed.h"
#include "Recording.h"
#include "tavo_recorder/hdf5_writer.h"
#include "tavo_recorder/sample.h"

namespace tavoscope {

enum class TriggerSource { Timer, External, Software };

struct TriggerChoice {
    TriggerSource source = TriggerSource::Timer;
    uint32_t periodUs = 1000; // timer trigger
};

const char *TriggerName(TriggerSource source);

class DeviceStream {
public:
    DeviceStream(std::string address, std::shared_ptr<DeviceFeed> feed);
    ~DeviceStream();
    DeviceStream(const DeviceStream &) = delete;
    DeviceStream &operator=(const DeviceStream &) = delete;

    // Connects and reads the device's identity. `error` says what failed.
    bool Open(std::string &error);
    // Sets the trigger up and starts the stream and its thread.
    bool Start(const TriggerChoice &trigger, std::string &error);
    // Stops the thread and the stream, and switches the triggers off.
    void Stop();
    bool SoftwareTrigger(std::string &error);
    void SetRecording(std::shared_ptr<Recording> recording, std::size_t index);

    // What a recording says about the device (read at Start).
    const tavo::recorder::Hdf5Device &Info() const { return info_; }
    const std::string &Address() const { return address_; }
    bool Running() const { return thread_.joinable(); }
    bool Lost() const { return lost_; }
    // Called on the stream thread when the device is lost.
    std::function<void(const std::string &)> onLost;

private:
    void Run();
    void ReportLost(const std::string &why);
    bool Check(uint32_t rc, const char *what, std::string &error) const;

    std::string address_;
    std::shared_ptr<DeviceFeed> feed_;
    tavo::recorder::Hdf5Device info_;
    int32_t handle_ = 0;
    tavo::recorder::EntryLayout layout_;
    TriggerChoice trigger_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> lost_{false};
    bool streaming_ = false;
    std::mutex recordingMutex_;
    std::shared_ptr<Recording> recording_;
    std::size_t recordingIndex_ = 0;
};

// "Tavo_ConnReset: The connection was reset by the peer" for a result code.
std::string ResultText(uint32_t rc);

} // namespace tavoscope
