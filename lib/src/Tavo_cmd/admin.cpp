// The device's connection list and the termination of another client.
#include "Tavo_cmd/admin.h"

#include "Tavo_cmd/connection.h"
#include "command_params.h"

namespace {

// Entry k of the reply starts 13 × k bytes further on.
uint32_t ReadEntry(CommandFor<Cmd_GetConnectionInfo> &cmd, uint32_t k, ConnectionEntry *entry)
{
    const int32_t offset = static_cast<int32_t>(k) * Tavo_ConnectionEntryBytes;
    uint32_t id = 0, localPort = 0, localIP = 0, remotePort = 0, remoteIP = 0;
    uint32_t r = cmd.Get<"ID">(&id, offset);
    if (r == 0)
        r = cmd.Get<"LocalPort">(&localPort, offset);
    if (r == 0)
        r = cmd.Get<"LocalIP">(&localIP, offset);
    if (r == 0)
        r = cmd.Get<"RemotePort">(&remotePort, offset);
    if (r == 0)
        r = cmd.Get<"RemoteIP">(&remoteIP, offset);
    if (r == 0)
        *entry = {id, localIP, static_cast<uint16_t>(localPort), remoteIP,
                  static_cast<uint16_t>(remotePort)};
    return r;
}

uint32_t KillStatus(uint32_t status)
{
    switch (status) {
    case 0:
        return 0;
    case 1:
        return Tavo_AccNotAllowed;
    case 2:
        return Tavo_CantTermConn;
    case 3:
        return Tavo_CantTermSelf;
    default:
        return Tavo_ParamInvalid;
    }
}

} // namespace

uint32_t TavoCmd_GetConnectionInfo(Connection &conn, ConnectionEntry *entries, uint32_t count,
                                   uint32_t *number)
{
    CommandFor<Cmd_GetConnectionInfo> cmd(conn);
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    // Only whole entries within the first eight count.
    constexpr int32_t limit = Tavo_MaxListedConnections * Tavo_ConnectionEntryBytes;
    const uint32_t listed =
        static_cast<uint32_t>((length < limit ? length : limit) / Tavo_ConnectionEntryBytes);
    const uint32_t copied = count < listed ? count : listed;
    for (uint32_t k = 0; k < copied; ++k)
        if (uint32_t r = ReadEntry(cmd, k, &entries[k]))
            return r;
    *number = listed;
    return 0;
}

uint32_t TavoCmd_TerminateConnection(Connection &conn, int32_t id)
{
    if (uint32_t r = TavoCmd_EnableDisableKill(conn, 1))
        return r;
    uint32_t result = 0;
    {
        CommandFor<Cmd_KillOther> cmd(conn);
        cmd.Set<"ID">(static_cast<uint32_t>(id) & 0xff);
        // After a failed exchange the link is in doubt: the permission is
        // left on rather than sent over it.
        if (uint32_t r = cmd.Execute())
            return r;
        uint32_t status = 0;
        result = cmd.Get<"Status">(&status);
        if (result == 0)
            result = KillStatus(status);
    }
    TavoCmd_EnableDisableKill(conn, 0);
    return result;
}
