// The device's network settings, host name and identity data.
#include "Tavo_cmd/network.h"

#include "commands.h"
#include "tavolink.h"

#include <cstring>

namespace {

// The device stores at most this many bytes of a host name: eight
// characters and the terminator, or the first nine of a longer name, whose
// length the device then refuses.
constexpr size_t kHostnameBytes = 9;
constexpr int32_t kHostnameField = 32;

// Executes a command and reads its first reply parameter.
uint32_t ExecuteAndRead(Command &cmd, uint32_t *value)
{
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.Get(0, value);
}

// Executes a setting command; a non-zero status byte becomes map(status).
template <class Map>
uint32_t ExecuteAndMap(Command &cmd, Map map)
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
    Command cmd(conn, Cmd_SetCustomNetwork);
    cmd.Set(0, ip).Set(1, netmask).Set(2, gateway).Set(3, dhcpFlag);
    return ExecuteAndMap(cmd, NetworkRefused);
}

uint32_t TavoCmd_SetDHCPTimeout(Connection &conn, uint32_t timeout)
{
    Command cmd(conn, Cmd_SetDHCPTimeout);
    cmd.Set(0, timeout & 0xff);
    return ExecuteAndMap(cmd, NetworkRefused);
}

uint32_t TavoCmd_GetCustomNetwork(Connection &conn, uint32_t *ip, uint32_t *netmask,
                                  uint32_t *gateway, uint32_t *dhcpFlag)
{
    Command cmd(conn, Cmd_GetCustomNetwork);
    uint32_t r = cmd.Execute();
    if (r == 0)
        r = cmd.Get(0, ip);
    if (r == 0)
        r = cmd.Get(1, netmask);
    if (r == 0)
        r = cmd.Get(2, gateway);
    if (r == 0)
        r = cmd.Get(3, dhcpFlag);
    return r;
}

uint32_t TavoCmd_GetHostname(Connection &conn, char *buffer, uint32_t size)
{
    Command cmd(conn, Cmd_GetHostname);
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    const uint32_t n = static_cast<uint32_t>(length);
    const uint32_t copied = n < size ? n : size;
    if (uint32_t r = cmd.GetBytes(0, buffer, static_cast<int32_t>(copied)))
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
    Command cmd(conn, Cmd_SetHostname);
    cmd.SetBytes(0, field, kHostnameField);
    return ExecuteAndMap(cmd, HostnameRefused);
}

uint32_t TavoCmd_SetDefaultHostname(Connection &conn)
{
    Command cmd(conn, Cmd_RestoreDefHostname);
    return ExecuteAndMap(cmd, DefaultHostnameRefused);
}

uint32_t TavoCmd_GetSerialNumber(Connection &conn, char *serials, uint32_t size)
{
    std::memset(serials, 0, size);
    Command cmd(conn, Cmd_GetSerialNumber);
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    const uint32_t n = static_cast<uint32_t>(length);
    if (uint32_t r = cmd.GetBytes(0, serials, static_cast<int32_t>(n < size ? n : size)))
        return r;
    serials[size - 2] = 0;
    serials[size - 1] = 0;
    return 0;
}

uint32_t TavoCmd_GetMAC(Connection &conn, uint8_t *mac)
{
    Command cmd(conn, Cmd_GetMACAddress);
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.GetBytes(0, mac, 6);
}

uint32_t TavoCmd_GetBootMode(Connection &conn, uint32_t *mode)
{
    Command cmd(conn, Cmd_GetBootMode);
    return ExecuteAndRead(cmd, mode);
}

uint32_t TavoCmd_GetUpdateError(Connection &conn, uint32_t *state)
{
    Command cmd(conn, Cmd_GetUpdateError);
    return ExecuteAndRead(cmd, state);
}
