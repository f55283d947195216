// Network settings, identity and connection administration.
#include <cctype>

#include "handlers.h"

namespace tavosim::detail {

namespace {
constexpr std::size_t kMaxListed = 8;
constexpr std::size_t kMaxHostname = 8;

// Each entry takes 13 bytes and the ninth client ends the loop, so the list is at most 104 bytes
// long.
void GetConnectionInfoCmd(Context &c)
{
    std::size_t n = 0;
    for (const ClientInfo &info : c.services.clients()) {
        if (n++ == kMaxListed)
            break;
        c.put8(ConnectionId(info.index));
        c.put16(info.localPort);
        c.put32(info.localIp);
        c.put16(info.remotePort);
        c.put32(info.remoteIp);
    }
}

// An empty payload reads as 0 and turns the switch off. The switch belongs to this connection
// alone.
void EnDisableKillCmd(Context &c)
{
    c.session.killSwitch = c.u8(0) != 0;
}

// The caller's own id is tested before the lookup, which would otherwise find the caller's session
// and close it.
void KillOtherCmd(Context &c)
{
    if (!c.session.killSwitch)
        return c.status8(1);
    const uint8_t id = c.u8(0);
    if (id == c.session.id)
        return c.status8(3);
    const auto target = c.services.clientById(id);
    if (!target)
        return c.status8(2);
    c.services.closeClient(*target);
    c.status8(0);
}

void GetCustomNetworkCmd(Context &c)
{
    const StoredSettings &s = c.model.stored;
    c.put32(s.ip);
    c.put32(s.netmask);
    c.put32(s.gateway);
    c.put8(s.dhcpFlag);
}

// The inverse of a contiguous mask is a run of low ones, so adding 1 shares no bit with it.
// 0xFFFFFF00 inverts to 0xFF, and 0x100 & 0xFF is 0; 0xFF00FF00 leaves 0x00FF0000 and fails.
bool ContiguousMask(uint32_t m)
{
    return m != 0 && ((~m + 1) & ~m) == 0;
}

void SetCustomNetworkCmd(Context &c)
{
    const uint32_t ip = c.u32(0), mask = c.u32(4), gateway = c.u32(8);
    const uint8_t dhcp = c.u8(12);
    if (dhcp > 1)
        return c.status8(1);
    if (dhcp == 0) {
        // The host part may be neither all zeros nor all ones: under mask 0xFFFFFF00 a last byte
        // of 0 or 255 is refused. A mask of all ones leaves no host part and fails too.
        if (!ContiguousMask(mask) || (ip & ~mask) == 0 || (ip | mask) == 0xFFFFFFFFu)
            return c.status8(1);
        // A gateway of 0 means none; any other must lie in the same subnet as the address.
        if (gateway != 0 && (gateway & mask) != (ip & mask))
            return c.status8(2);
    }
    // Stored only after the checks, so a refused request leaves the old settings whole.
    StoredSettings &s = c.model.stored;
    s.ip = ip;
    s.netmask = mask;
    s.gateway = gateway;
    s.dhcpFlag = dhcp;
    c.status8(0);
}

void SetDHCPTimeoutCmd(Context &c)
{
    if (c.u8(0) == 0)
        return c.status8(1);
    c.model.stored.dhcpTimeout = c.u8(0);
    c.status8(0);
}

void GetHostnameCmd(Context &c)
{
    c.putText(c.model.stored.hostname);
}

// 1 to 8 characters: a letter first, then letters, digits and "-", not
// ending with "-".
void SetHostnameCmd(Context &c)
{
    std::string name;
    // Reads past the limit of eight on purpose, so that a long name is refused and not cut short.
    for (std::size_t i = 0; i < 32 && i < c.size() && c.u8(i) != 0; ++i)
        name += static_cast<char>(c.u8(i));
    if (name.empty() || name.size() > kMaxHostname)
        return c.status8(1);
    // The length check above guarantees a first and a last character. The casts matter because
    // isalpha and isalnum are undefined for negative values.
    bool ok = std::isalpha(static_cast<unsigned char>(name[0])) && name.back() != '-';
    for (char ch : name)
        ok = ok && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-');
    if (!ok)
        return c.status8(2);
    if (c.model.stored.failHostnameSave)
        return c.status8(3);
    c.model.stored.hostname = name;
    c.status8(0);
}

void RestoreDefHostnameCmd(Context &c)
{
    if (c.model.stored.failHostnameSave)
        return c.status8(1);
    c.model.stored.hostname = c.model.config.defaultHostname;
    c.status8(0);
}

void GetBootModeCmd(Context &c)
{
    c.put8(c.model.config.bootMode);
}
void GetUpdateErrorCmd(Context &c)
{
    c.put8(c.model.config.updateState);
}

// Both texts end with a zero byte, which is what separates them in the reply.
void GetSerialNumberCmd(Context &c)
{
    c.putText(c.model.config.identNumber);
    c.putText(c.model.config.serialNumber);
}

void GetMACAddressCmd(Context &c)
{
    for (uint8_t b : c.model.config.mac)
        c.put8(b);
}

} // namespace

void RegisterAdminHandlers(HandlerTable &t)
{
    t[cmd::GetConnectionInfo] = GetConnectionInfoCmd;
    t[cmd::EnDisableKill] = EnDisableKillCmd;
    t[cmd::KillOther] = KillOtherCmd;
    t[cmd::GetCustomNetwork] = GetCustomNetworkCmd;
    t[cmd::SetCustomNetwork] = SetCustomNetworkCmd;
    t[cmd::SetDHCPTimeout] = SetDHCPTimeoutCmd;
    t[cmd::GetHostname] = GetHostnameCmd;
    t[cmd::SetHostname] = SetHostnameCmd;
    t[cmd::RestoreDefHostname] = RestoreDefHostnameCmd;
    t[cmd::GetBootMode] = GetBootModeCmd;
    t[cmd::GetUpdateError] = GetUpdateErrorCmd;
    t[cmd::GetSerialNumber] = GetSerialNumberCmd;
    t[cmd::GetMACAddress] = GetMACAddressCmd;
}

} // namespace tavosim::detail
