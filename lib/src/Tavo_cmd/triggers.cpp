#include "Tavo_cmd/triggers.h"

#include "commands.h"
#include "tavolink.h"

namespace {

// Runs the command and reads reply parameter 0 into `value`; the output is
// written only when both succeed.
uint32_t ExecuteAndRead(Command &cmd, uint32_t *value)
{
    if (uint32_t r = cmd.Execute())
        return r;
    uint32_t v = 0;
    if (uint32_t r = cmd.Get(0, &v))
        return r;
    *value = v;
    return 0;
}

// A command with one request value whose one-byte Status means refusal
// when it is not 0.
uint32_t SetRefusedUnlessZero(Connection &conn, CommandIndex index, uint32_t value,
                              uint32_t refused)
{
    Command cmd(conn, index);
    cmd.Set(0, value);
    uint32_t status = 0;
    if (uint32_t r = ExecuteAndRead(cmd, &status))
        return r;
    return status != 0 ? refused : 0;
}

uint32_t Read(Connection &conn, CommandIndex index, uint32_t *value)
{
    Command cmd(conn, index);
    return ExecuteAndRead(cmd, value);
}

} // namespace

uint32_t TavoCmd_GetTimestampTicks(Connection &conn, uint32_t *ticks)
{
    return Read(conn, Cmd_GetTimestampTicks, ticks);
}

uint32_t TavoCmd_SetTimestampPeriod(Connection &conn, uint32_t period)
{
    return SetRefusedUnlessZero(conn, Cmd_SetTimestampPeriod, period, Tavo_ParamInvalid);
}

uint32_t TavoCmd_ResetTimestamp(Connection &conn)
{
    Command cmd(conn, Cmd_ResetTimestCount);
    return cmd.Execute();
}

uint32_t TavoCmd_GetTimerTriggerTicks(Connection &conn, uint32_t *ticks)
{
    return Read(conn, Cmd_GetTriggerTicks, ticks);
}

uint32_t TavoCmd_SetTimerTriggerPeriod(Connection &conn, uint32_t period)
{
    return SetRefusedUnlessZero(conn, Cmd_SetTriggerPeriod, period, Tavo_ParamInvalid);
}

uint32_t TavoCmd_GetTimerTriggerPeriod(Connection &conn, uint32_t *period)
{
    return Read(conn, Cmd_GetTimerTriggerPeriod, period);
}

// The device refuses the timer trigger while the external one is on.
uint32_t TavoCmd_EnableTimerTrigger(Connection &conn, uint32_t mode)
{
    return SetRefusedUnlessZero(conn, Cmd_EnDisTimerTrig, mode, Tavo_ExtTrgEn);
}

// The table's one-byte Reserved parameter is left out: the device takes
// the request without payload.
uint32_t TavoCmd_ResetTriggerCounter(Connection &conn)
{
    Command cmd(conn, Cmd_ResetTriggerCount);
    return cmd.Execute();
}

// The device answers with a status byte that says nothing the caller needs.
uint32_t TavoCmd_EnableIncrementalTermination(Connection &conn, uint32_t mode)
{
    Command cmd(conn, Cmd_EnDisIncrInpTerm);
    cmd.Set(0, mode);
    uint32_t status = 0;
    return ExecuteAndRead(cmd, &status);
}

// The switch travels in the parameter that the table calls Channel. The
// device refuses the external trigger while the timer trigger is on.
uint32_t TavoCmd_EnableExternalTrigger(Connection &conn, uint32_t mode)
{
    return SetRefusedUnlessZero(conn, Cmd_EnDisExtTrig, mode, Tavo_TimerTrgEn);
}

// Refused while either trigger source is on; any other status is success.
uint32_t TavoCmd_SoftwareTrigger(Connection &conn, uint32_t source)
{
    Command cmd(conn, Cmd_SoftwareTrigger);
    cmd.Set(0, source & 0xFFu);
    uint32_t status = 0;
    if (uint32_t r = ExecuteAndRead(cmd, &status))
        return r;
    switch (status) {
    case 1:
        return Tavo_TimerTrgEn;
    case 2:
        return Tavo_ExtTrgEn;
    default:
        return 0;
    }
}

// The 32-bit Status already holds a result code.
uint32_t TavoCmd_SetTimestamp(Connection &conn, int32_t axis, uint32_t mode)
{
    Command cmd(conn, Cmd_EnDisTimestamp);
    cmd.Set(0, static_cast<uint32_t>(axis + 1)).Set(1, mode);
    uint32_t status = 0;
    if (uint32_t r = ExecuteAndRead(cmd, &status))
        return r;
    return status;
}
