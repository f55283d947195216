// The emulator's command handlers: one function per command code, grouped
// by family in handlers_*.cpp. Each runs with the device's lock held and
// fills in the Reply of its Context.
#pragma once

#include <tavolink.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tavosim/commands.h"
#include "tavosim/model.h"
#include "tavosim/scripted_device.h"

namespace tavosim::detail {

// Per-connection state the device keeps.
struct Session {
    uint8_t id = 0;          // as GetConnectionInfo lists it
    bool killSwitch = false; // EnDisableKill
    uint64_t commands = 0;   // answered so far
    // a packaged upload in progress
    uint32_t uploadCode = 0;
    uint8_t uploadNext = 0, uploadTotal = 0;
    std::string upload;
};

// Services of the emulator that handlers use beyond the model.
class Services {
public:
    virtual ~Services() = default;
    virtual std::vector<ClientInfo> clients() = 0;
    virtual std::optional<std::size_t> clientById(uint8_t id) = 0;
    virtual void closeClient(std::size_t index) = 0;
    virtual void requestReset() = 0; // drops everything and restarts the device
    virtual void streamChanged() = 0;
};

struct Context {
    const Frame &request;
    const ClientInfo &client;
    Session &session;
    Reply &reply;
    DeviceModel &model;
    Services &services;
    Clock::time_point now;

    std::size_t size() const { return request.payload.size(); }
    uint8_t u8(std::size_t at) const { return at < size() ? request.payload[at] : 0; }
    uint32_t u16(std::size_t at) const { return GetU16(request.payload, at); }
    uint32_t u32(std::size_t at) const { return GetU32(request.payload, at); }
    // Channel byte 1..3 to an axis index, -1 when there is no such axis.
    int axis(std::size_t at = 0) const
    {
        const int a = static_cast<int>(u8(at)) - 1;
        return model.validAxis(a) ? a : -1;
    }
    // Bulk-access state of the panel and the axes
    DeviceState &st() { return model.state; }

    void status8(uint8_t s) { reply.payload.push_back(s); }
    void status32(uint32_t s) { PutU32(reply.payload, s); }
    void put8(uint8_t v) { reply.payload.push_back(v); }
    void put16(uint32_t v) { PutU16(reply.payload, v); }
    void put32(uint32_t v) { PutU32(reply.payload, v); }
    void putPos(int64_t v) { PutPos48(reply.payload, v); }
    void putText(const std::string &s, bool nul = true)
    {
        reply.payload.insert(reply.payload.end(), s.begin(), s.end());
        if (nul)
            reply.payload.push_back(0);
    }
    void putFixed(const std::string &s, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            reply.payload.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void refuse() { reply = Reply::ErrorFrame(kErrorAccessDenied); }
};

using HandlerFn = void (*)(Context &);
using HandlerTable = std::unordered_map<uint32_t, HandlerFn>;

void RegisterLinkHandlers(HandlerTable &t);
void RegisterAxisHandlers(HandlerTable &t);
void RegisterTriggerHandlers(HandlerTable &t);
void RegisterIoHandlers(HandlerTable &t);
void RegisterPanelHandlers(HandlerTable &t);
void RegisterTableHandlers(HandlerTable &t);
void RegisterVenorHandlers(HandlerTable &t);
void RegisterAdminHandlers(HandlerTable &t);

inline uint8_t ConnectionId(std::size_t clientIndex)
{
    return static_cast<uint8_t>(clientIndex % 255 + 1);
}

} // namespace tavosim::detail
