// The device's network settings, host name and identity data.
#include "Tavo_cmd/network.h"

#include "command_params.h"
#include "tavolink.h"

#include <cstring>

namespace {

// The device stores at most this many bytes of a host name: eight
// characters and the terminator, or the first nine of a longer name, whose
// length the device then refuses.
constexpr size_t kHostnameBytes = 9;
constexpr int32_t kHostnameField = 32;

// Executes a command and reads its one reply parameter.
template <CommandIndex C>
uint32_t ExecuteAndRead(CommandFor<C> &cmd, uint32_t *value)
{
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.GetOnly(value);
}

// Executes a setting command; a non-zero status byte becomes map(status).
template <CommandIndex C, class Map>
uint32_t ExecuteAndMap(CommandFor<C> &cmd, Map map)
{
    uint32_t status = 0;
    if (uint32_t r = ExecuteAndRead(cmd, &status))
        return r;
    return status == 0 ? 0 : map(status);
}

// Any refusal of a network setting means an invalid value.
uint32_t NetworkRefused(uint32_t)
{
    return Tavo_ParamInvalid;
}

uint32_t HostnameRefused(uint32_t status)
{
    switch (status) {
    case 1:
        return Tavo_HostnameTooLong;
    case 2:
        return Tavo_HostnameInvalid;
    default:
        return Tavo_CantSaveHostn;
    }
}

uint32_t DefaultHostnameRefused(uint32_t)
{
    return Tavo_CantSaveHostn;
}

} // namespace

uint32_t TavoCmd_SetCustomNetwork(Connection &conn, uint32_t ip, uint32_t netmask, uint32_t gateway,
                                  uint32_t dhcpFlag)
{
    CommandFor<Cmd_SetCustomNetwork> cmd(conn);
    cmd.Set<"IP">(ip).Set<"Netmask">(netmask).Set<"Gateway">(gateway).Set<"DHCPFlag">(dhcpFlag);
    return ExecuteAndMap(cmd, NetworkRefused);
}

uint32_t TavoCmd_SetDHCPTimeout(Connection &conn, uint32_t timeout)
{
    CommandFor<Cmd_SetDHCPTimeout> cmd(conn);
    cmd.Set<"Timeout">(timeout & 0xff);
    return ExecuteAndMap(cmd, NetworkRefused);
}

uint32_t TavoCmd_GetCustomNetwork(Connection &conn, uint32_t *ip, uint32_t *netmask,
                                  uint32_t *gateway, uint32_t *dhcpFlag)
{
    CommandFor<Cmd_GetCustomNetwork> cmd(conn);
    uint32_t r = cmd.Execute();
    if (r == 0)
        r = cmd.Get<"IP">(ip);
    if (r == 0)
        r = cmd.Get<"Netmask">(netmask);
    if (r == 0)
        r = cmd.Get<"Gateway">(gateway);
    if (r == 0)
        r = cmd.Get<"DHCPFlag">(dhcpFlag);
    return r;
}

uint32_t TavoCmd_GetHostname(Connection &conn, char *buffer, uint32_t size)
{
    CommandFor<Cmd_GetHostname> cmd(conn);
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    const uint32_t n = static_cast<uint32_t>(length);
    const uint32_t copied = n < size ? n : size;
    if (uint32_t r = cmd.GetBytes<"Hostname">(buffer, static_cast<int32_t>(copied)))
        return r;
    if (copied == 0)
        return Tavo_CantRdHostname;
    // The device sends the name with its terminator. A cut name, and a name
    // that came without one, are terminated inside the buffer.
    if (n > size)
        buffer[size - 1] = 0;
    else if (std::memchr(buffer, 0, copied) == nullptr)
        buffer[copied < size ? copied : size - 1] = 0;
    return buffer[0] == 0 ? Tavo_CantRdHostname : 0;
}

uint32_t TavoCmd_SetHostname(Connection &conn, const char *name)
{
    char field[kHostnameField] = {};
    const size_t length = strnlen(name, kHostnameBytes);
    std::memcpy(field, name, length); // a shorter name keeps its terminator in the zeros
    CommandFor<Cmd_SetHostname> cmd(conn);
    cmd.SetBytes<"Hostname">(field, kHostnameField);
    return ExecuteAndMap(cmd, HostnameRefused);
}

uint32_t TavoCmd_SetDefaultHostname(Connection &conn)
{
    CommandFor<Cmd_RestoreDefHostname> cmd(conn);
    return ExecuteAndMap(cmd, DefaultHostnameRefused);
}

uint32_t TavoCmd_GetSerialNumber(Connection &conn, char *serials, uint32_t size)
{
    std::memset(serials, 0, size);
    CommandFor<Cmd_GetSerialNumber> cmd(conn);
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    const uint32_t n = static_cast<uint32_t>(length);
    if (uint32_t r = cmd.GetBytes<"Serials">(serials, static_cast<int32_t>(n < size ? n : size)))
        return r;
    serials[size - 2] = 0;
    serials[size - 1] = 0;
    return 0;
}

uint32_t TavoCmd_GetMAC(Connection &conn, uint8_t *mac)
{
    CommandFor<Cmd_GetMACAddress> cmd(conn);
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.GetBytes<"MACAddress">(mac, 6);
}

uint32_t TavoCmd_GetBootMode(Connection &conn, uint32_t *mode)
{
    CommandFor<Cmd_GetBootMode> cmd(conn);
    return ExecuteAndRead(cmd, mode);
}

uint32_t TavoCmd_GetUpdateError(Connection &conn, uint32_t *state)
{
    CommandFor<Cmd_GetUpdateError> cmd(conn);
    return ExecuteAndRead(cmd, state);
}
