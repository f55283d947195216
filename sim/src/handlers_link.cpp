// Link, identity, versions, reset, the master role and the stream switch.
#include "handlers.h"

#ifndef TAVO_RESET_KEY
#  error "TAVO_RESET_KEY must be defined by the build (CMake cache variable TAVO_RESET_KEY)"
#endif

namespace tavosim::detail {

namespace {

// The empty answer still goes out; the close is only requested here, to follow it.
void CloseLinkCmd(Context &c)
{
    c.reply.closeAfter = Reply::Close::Fin;
}

void TestConnectionCmd(Context &c)
{
    c.reply.payload = c.request.payload;
}

void ResetTavoCmd(Context &c)
{
    c.reply.kind = Reply::Kind::Silence; // the device restarts without an answer
    // The size test keeps an empty payload, which reads as 0, from being compared with the key. A
    // mismatch is silent too, but nothing restarts.
    if (c.size() >= 1 && c.u8(0) == static_cast<uint8_t>(TAVO_RESET_KEY))
        c.services.requestReset();
}

void IdentifyTavoCmd(Context &c)
{
    const uint8_t mode = c.u8(0);
    if (mode > 1)
        return c.status8(1);
    c.st().identify = mode == 1;
    c.status8(0);
}

// The answer is 16 bytes whatever is asked: one version and three zeros. An unknown selector gives
// zero for the version as well, and a missing one reads as 0, the firmware.
void GetVersionCmd(Context &c)
{
    const auto &cfg = c.model.config;
    switch (c.u8(0)) {
    case 0:
        c.put32(cfg.firmware);
        break;
    case 1:
        c.put32(cfg.bootloader);
        break;
    case 2:
        c.put32(cfg.interfaceVersion);
        break;
    default:
        c.put32(0);
        break;
    }
    for (int i = 0; i < 3; ++i)
        c.put32(0);
}

void GetInterfaceVersionCmd(Context &c)
{
    c.put32(c.model.config.interfaceVersion);
}

// One master at a time; the holder may ask again (it does before every mode change).
void RequestMasterCmd(Context &c)
{
    auto &master = c.st().master;
    if (master && *master != c.client.index)
        return c.status32(Tavo_AccNotAllowed);
    master = c.client.index;
    c.status32(0);
}

// Releasing succeeds when nobody holds the role. A running stream goes on, since its owner is kept
// separately.
void ReleaseMasterCmd(Context &c)
{
    auto &master = c.st().master;
    if (master && *master != c.client.index)
        return c.status32(Tavo_AccNotAllowed);
    master.reset();
    c.status32(0);
}

bool IsMaster(Context &c)
{
    return c.st().master && *c.st().master == c.client.index;
}

// A client that is not master gets an error frame, not a status byte. The destination cannot
// change while the stream runs.
void SetDestIPforSoftRTCmd(Context &c)
{
    if (!IsMaster(c))
        return c.refuse();
    const uint32_t ip = c.u32(0);
    const uint32_t port = c.u16(4);
    if (c.st().streaming)
        return c.status8(5);
    // Any address ending in 255 counts as broadcast, whatever the netmask.
    if (ip == 0xFFFFFFFFu || (ip & 0xFFu) == 0xFFu)
        return c.status8(3);
    if (port == 0)
        return c.status8(4);
    // Multicast addresses start with the bits 1110, so the top four bits equal 0xE.
    if (ip == 0 || (ip >> 28) == 0xE)
        return c.status8(2); // nowhere, or multicast
    c.st().destIp = ip;
    c.st().destPort = static_cast<uint16_t>(port);
    c.status8(0);
}

void EnDisableSoftRTCmd(Context &c)
{
    const uint8_t active = c.u8(0);
    if (!IsMaster(c) || active > 1)
        return c.status8(1);
    DeviceState &s = c.st();
    // Switching on a running stream succeeds but keeps its owner and its trigger count.
    if (active == 1 && !s.streaming) {
        if (s.destPort == 0)
            return c.status8(2); // no destination yet
        s.streaming = true;
        // Recorded so that connection() can end the stream when this client disconnects.
        s.streamOwner = c.client.index;
        s.eventTriggers = 0;
    } else if (active == 0) {
        s.streaming = false;
        s.streamOwner.reset();
    }
    c.services.streamChanged();
    c.status8(0);
}

} // namespace

void RegisterLinkHandlers(HandlerTable &t)
{
    t[cmd::CloseLink] = CloseLinkCmd;
    t[cmd::TestConnection] = TestConnectionCmd;
    t[cmd::ResetTavo] = ResetTavoCmd;
    t[cmd::IdentifyTavo] = IdentifyTavoCmd;
    t[cmd::GetVersion] = GetVersionCmd;
    t[cmd::GetInterfaceVersion] = GetInterfaceVersionCmd;
    t[cmd::RequestMaster] = RequestMasterCmd;
    t[cmd::ReleaseMaster] = ReleaseMasterCmd;
    t[cmd::SetDestIPforSoftRT] = SetDestIPforSoftRTCmd;
    t[cmd::EnDisableSoftRT] = EnDisableSoftRTCmd;
}

} // namespace tavosim::detail
