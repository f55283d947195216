#include "Tavo_cmd/connection.h"

#include "cmdtcp.h"
#include "command_params.h"
#include "tavolink.h"

#ifndef TAVO_RESET_KEY
#  error "TAVO_RESET_KEY must be set by the build"
#endif

namespace {

// The device restarts only when ResetTavo carries the key its firmware
// expects; the library always sends this one value.
constexpr uint32_t kResetKey = TAVO_RESET_KEY;
static_assert(kResetKey <= 0xFF, "the reset key is one byte");

// Runs a command whose reply is one Status parameter; `status` receives it.
template <CommandIndex C>
uint32_t ExecuteForStatus(CommandFor<C> &cmd, uint32_t *status)
{
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.template Get<"Status">(status);
}

// The master role and the soft-realtime switch: a non-zero Status is the
// device's refusal; on success MasterFlag takes `masterAfter`.
template <CommandIndex C>
uint32_t MasterCommand(CommandFor<C> &cmd, Connection &conn, int32_t masterAfter)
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
    CommandFor<Cmd_GetInterfaceVersion> cmd(conn);
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.Get<"Version">(version);
}

uint32_t TavoCmd_GetVersion(Connection &conn, uint32_t mode, uint32_t *firmware)
{
    CommandFor<Cmd_GetVersion> cmd(conn);
    cmd.Set<"Mode">(mode);
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.Get<"Firmware">(firmware);
}

uint32_t TavoCmd_Reset(Connection &conn)
{
    CommandFor<Cmd_ResetTavo> cmd(conn);
    cmd.Set<"Key">(kResetKey);
    return cmd.Execute();
}

uint32_t TavoCmd_Identify(Connection &conn, uint32_t mode)
{
    CommandFor<Cmd_IdentifyTavo> cmd(conn);
    cmd.Set<"Mode">(mode);
    uint32_t status = 0;
    if (uint32_t r = ExecuteForStatus(cmd, &status))
        return r;
    return status != 0 ? Tavo_IllegalParameter : 0;
}

uint32_t TavoCmd_RequestMaster(Connection &conn)
{
    CommandFor<Cmd_RequestMaster> cmd(conn);
    return MasterCommand(cmd, conn, 1);
}

uint32_t TavoCmd_ReleaseMaster(Connection &conn)
{
    CommandFor<Cmd_ReleaseMaster> cmd(conn);
    return MasterCommand(cmd, conn, 0);
}

uint32_t TavoCmd_CloseLink(Connection &conn)
{
    CommandFor<Cmd_CloseLink> cmd(conn);
    return cmd.Execute();
}

uint32_t TavoCmd_EnableDisableKill(Connection &conn, uint32_t flag)
{
    CommandFor<Cmd_EnDisableKill> cmd(conn);
    cmd.Set<"Flag">(flag);
    return cmd.Execute();
}

uint32_t TavoCmd_EnDisSoftRT(Connection &conn, uint32_t active)
{
    CommandFor<Cmd_EnDisableSoftRT> cmd(conn);
    cmd.Set<"Active">(active);
    // The device gives the master role back with a successful switch.
    return MasterCommand(cmd, conn, 0);
}

uint32_t TavoCmd_TestConnection(Connection &conn, const uint8_t *data, int32_t length,
                                uint8_t *echo, int32_t capacity, int32_t *echoed)
{
    *echoed = 0;
    if (length < 0 || length > Tavo_MaxPayload)
        return Tavo_IllegalParameter;
    CommandFor<Cmd_TestConnection> cmd(conn);
    if (length > 0)
        cmd.SetBytes<"TestData">(data, length);
    int32_t payload = 0;
    if (uint32_t r = cmd.Execute(&payload))
        return r;
    *echoed = payload;
    // The device decides how much it echoes; the caller's buffer only holds
    // what was sent.
    const int32_t copy = payload < capacity ? payload : capacity;
    return copy > 0 ? cmd.GetBytes<"TestData">(echo, copy) : 0;
}
