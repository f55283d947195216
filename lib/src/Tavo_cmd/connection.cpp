#include "Tavo_cmd/connection.h"

#include "cmdtcp.h"
#include "commands.h"
#include "tavolink.h"

#ifndef TAVO_RESET_KEY
#error "TAVO_RESET_KEY must be set by the build"
#endif

namespace {

// The device restarts only when ResetTavo carries the key its firmware
// expects; the library always sends this one value.
constexpr uint32_t kResetKey = TAVO_RESET_KEY;
static_assert(kResetKey <= 0xFF, "the reset key is one byte");

// Runs a command whose reply is one Status parameter; `status` receives it.
uint32_t ExecuteForStatus(Command &cmd, uint32_t *status)
{
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.Get(0, status);
}

// The master role and the soft-realtime switch: a non-zero Status is the
// device's refusal; on success MasterFlag takes `masterAfter`.
uint32_t MasterCommand(Command &cmd, Connection &conn, int32_t masterAfter)
{
    uint32_t status = 0;
    if (uint32_t r = ExecuteForStatus(cmd, &status))
        return r;
    if (status != 0)
        return Tavo_AccNotAllowed;
    conn.MasterFlag = masterAfter;
    return 0;
}

} // namespace

uint32_t TavoCmd_GetInterfaceVersion(Connection &conn, uint32_t *version)
{
    Command cmd(conn, Cmd_GetInterfaceVersion);
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.Get(0, version);
}

uint32_t TavoCmd_GetVersion(Connection &conn, uint32_t mode, uint32_t *firmware)
{
    Command cmd(conn, Cmd_GetVersion);
    cmd.Set(0, mode);
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.Get(0, firmware);
}

uint32_t TavoCmd_Reset(Connection &conn)
{
    Command cmd(conn, Cmd_ResetTavo);
    cmd.Set(0, kResetKey);
    return cmd.Execute();
}

uint32_t TavoCmd_Identify(Connection &conn, uint32_t mode)
{
    Command cmd(conn, Cmd_IdentifyTavo);
    cmd.Set(0, mode);
    uint32_t status = 0;
    if (uint32_t r = ExecuteForStatus(cmd, &status))
        return r;
    return status != 0 ? Tavo_IllegalParameter : 0;
}

uint32_t TavoCmd_RequestMaster(Connection &conn)
{
    Command cmd(conn, Cmd_RequestMaster);
    return MasterCommand(cmd, conn, 1);
}

uint32_t TavoCmd_ReleaseMaster(Connection &conn)
{
    Command cmd(conn, Cmd_ReleaseMaster);
    return MasterCommand(cmd, conn, 0);
}

uint32_t TavoCmd_CloseLink(Connection &conn)
{
    Command cmd(conn, Cmd_CloseLink);
    return cmd.Execute();
}

uint32_t TavoCmd_EnableDisableKill(Connection &conn, uint32_t flag)
{
    Command cmd(conn, Cmd_EnDisableKill);
    cmd.Set(0, flag);
    return cmd.Execute();
}

uint32_t TavoCmd_EnDisSoftRT(Connection &conn, uint32_t active)
{
    Command cmd(conn, Cmd_EnDisableSoftRT);
    cmd.Set(0, active);
    // The device gives the master role back with a successful switch.
    return MasterCommand(cmd, conn, 0);
}

uint32_t TavoCmd_TestConnection(Connection &conn, const uint8_t *data, int32_t length, uint8_t *echo,
                                int32_t capacity, int32_t *echoed)
{
    *echoed = 0;
    if (length < 0 || length > Tavo_MaxPayload)
        return Tavo_IllegalParameter;
    Command cmd(conn, Cmd_TestConnection);
    if (length > 0)
        cmd.SetBytes(0, data, length);
    int32_t payload = 0;
    if (uint32_t r = cmd.Execute(&payload))
        return r;
    *echoed = payload;
    // The device decides how much it echoes; the caller's buffer only holds
    // what was sent.
    const int32_t copy = payload < capacity ? payload : capacity;
    return copy > 0 ? cmd.GetBytes(0, echo, copy) : 0;
}
