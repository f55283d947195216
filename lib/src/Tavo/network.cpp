// The device's network settings, host name and identity data.
#include "Tavo_cmd/network.h"
#include "exported.h"
#include "tavolink.h"

#include <cstring>

namespace {

// GetCustomNetwork's DHCPFlag when the device holds no custom settings.
constexpr uint32_t kNoCustomNetwork = 255;

// Copies string `which` (0 ident number, 1 serial number) of the device's
// serials with its terminator, or answers Tavo_BufferTooSmall and writes
// nothing.
uint32_t GetSerialsString(int32_t handle, int which, char *buffer, uint32_t size)
{
    char serials[Tavo_SerialsSize];
    if (uint32_t r = Tavo_ConnectionCall(handle, [&](Connection &c) {
            return TavoCmd_GetSerialNumber(c, serials, sizeof serials);
        }))
        return r;
    // The last two bytes of serials are 0, so both strings end inside it.
    const char *text = serials;
    if (which == 1)
        text += std::strlen(serials) + 1;
    const size_t bytes = std::strlen(text) + 1;
    if (bytes > size)
        return Tavo_BufferTooSmall;
    std::memcpy(buffer, text, bytes);
    return 0;
}

// Reads a one-byte value of the device (0..255) into a 32-bit output.
uint32_t GetByteValue(int32_t handle, uint32_t (*read)(Connection &, uint32_t *), int32_t *out)
{
    uint32_t value = 0;
    if (uint32_t r = Tavo_ConnectionCall(handle, [&](Connection &c) { return read(c, &value); }))
        return r;
    *out = static_cast<int32_t>(value);
    return 0;
}

} // namespace

uint32_t TavoSetNetwork(int32_t handle, uint32_t ip, uint32_t netmask, uint32_t gateway,
                        uint32_t dhcp, uint32_t dhcpTimeout)
{
    if (dhcp > 1)
        return Tavo_ParamInvalid;
    return Tavo_ConnectionCall(handle, [&](Connection &c) {
        if (uint32_t r = TavoCmd_SetCustomNetwork(c, ip, netmask, gateway, dhcp))
            return r;
        return TavoCmd_SetDHCPTimeout(c, dhcpTimeout == 0 ? 1 : dhcpTimeout);
    });
}

uint32_t TavoGetNetwork(int32_t handle, uint32_t *ip, uint32_t *netmask, uint32_t *gateway,
                        int32_t *dhcp)
{
    uint32_t flag = 0;
    if (uint32_t r = Tavo_ConnectionCall(handle, [&](Connection &c) {
            return TavoCmd_GetCustomNetwork(c, ip, netmask, gateway, &flag);
        }))
        return r;
    *dhcp = flag != 0 ? 1 : 0;
    return flag == kNoCustomNetwork ? Tavo_NoCustNetwork : 0;
}

uint32_t TavoSetHostname(int32_t handle, const char *hostname)
{
    return Tavo_ConnectionCall(handle, [&](Connection &c) {
        if (hostname == nullptr || hostname[0] == 0)
            return TavoCmd_SetDefaultHostname(c);
        return TavoCmd_SetHostname(c, hostname);
    });
}

uint32_t TavoGetHostname(int32_t handle, char *buffer, uint32_t size)
{
    // A buffer without a byte cannot take even the terminator.
    if (size == 0)
        return Tavo_BufferTooSmall;
    return Tavo_ConnectionCall(handle,
                               [&](Connection &c) { return TavoCmd_GetHostname(c, buffer, size); });
}

uint32_t TavoGetSerialNumber(int32_t handle, char *buffer, uint32_t size)
{
    return GetSerialsString(handle, 1, buffer, size);
}

uint32_t TavoGetIdentNumber(int32_t handle, char *buffer, uint32_t size)
{
    return GetSerialsString(handle, 0, buffer, size);
}

uint32_t TavoGetMAC(int32_t handle, uint8_t *mac)
{
    return Tavo_ConnectionCall(handle, [&](Connection &c) { return TavoCmd_GetMAC(c, mac); });
}

uint32_t TavoGetBootMode(int32_t handle, int32_t *bootMode)
{
    return GetByteValue(handle, TavoCmd_GetBootMode, bootMode);
}

uint32_t TavoUpdateState(int32_t handle, int32_t *state)
{
    return GetByteValue(handle, TavoCmd_GetUpdateError, state);
}
