#include "Tavo_cmd/triggers.h"

#include "command_params.h"
#include "tavolink.h"

namespace {

// Runs the command and reads its one reply parameter into `value`; the
// output is written only when both succeed.
template <CommandIndex C>
uint32_t ExecuteAndRead(CommandFor<C> &cmd, uint32_t *value)
{
    if (uint32_t r = cmd.Execute())
        return r;
    uint32_t v = 0;
    if (uint32_t r = cmd.GetOnly(&v))
        return r;
    *value = v;
    return 0;
}

// A command with one request value whose one-byte Status means refusal
// when it is not 0.
template <CommandIndex C>
uint32_t SetRefusedUnlessZero(Connection &conn, uint32_t value, uint32_t refused)
{
    CommandFor<C> cmd(conn);
    cmd.SetOnly(value);
    uint32_t status = 0;
    if (uint32_t r = ExecuteAndRead(cmd, &status))
        return r;
    return status != 0 ? refused : 0;
}

template <CommandIndex C>
uint32_t Read(Connection &conn, uint32_t *value)
{
    CommandFor<C> cmd(conn);
    return ExecuteAndRead(cmd, value);
}

} // namespace

uint32_t TavoCmd_GetTimestampTicks(Connection &conn, uint32_t *ticks)
{
    return Read<Cmd_GetTimestampTicks>(conn, ticks);
}

uint32_t TavoCmd_SetTimestampPeriod(Connection &conn, uint32_t period)
{
    return SetRefusedUnlessZero<Cmd_SetTimestampPeriod>(conn, period, Tavo_ParamInvalid);
}

uint32_t TavoCmd_ResetTimestamp(Connection &conn)
{
    CommandFor<Cmd_ResetTimestCount> cmd(conn);
    return cmd.Execute();
}

uint32_t TavoCmd_GetTimerTriggerTicks(Connection &conn, uint32_t *ticks)
{
    return Read<Cmd_GetTriggerTicks>(conn, ticks);
}

uint32_t TavoCmd_SetTimerTriggerPeriod(Connection &conn, uint32_t period)
{
    return SetRefusedUnlessZero<Cmd_SetTriggerPeriod>(conn, period, Tavo_ParamInvalid);
}

uint32_t TavoCmd_GetTimerTriggerPeriod(Connection &conn, uint32_t *period)
{
    return Read<Cmd_GetTimerTriggerPeriod>(conn, period);
}

// The device refuses the timer trigger while the external one is on.
uint32_t TavoCmd_EnableTimerTrigger(Connection &conn, uint32_t mode)
{
    return SetRefusedUnlessZero<Cmd_EnDisTimerTrig>(conn, mode, Tavo_ExtTrgEn);
}

// The table's one-byte Reserved parameter is left out: the device takes
// the request without payload.
uint32_t TavoCmd_ResetTriggerCounter(Connection &conn)
{
    CommandFor<Cmd_ResetTriggerCount> cmd(conn);
    return cmd.Execute();
}

// The device answers with a status byte that says nothing the caller needs.
uint32_t TavoCmd_EnableIncrementalTermination(Connection &conn, uint32_t mode)
{
    CommandFor<Cmd_EnDisIncrInpTerm> cmd(conn);
    cmd.Set<"Mode">(mode);
    uint32_t status = 0;
    return ExecuteAndRead(cmd, &status);
}

// The switch travels in the parameter that the table calls Channel. The
// device refuses the external trigger while the timer trigger is on.
uint32_t TavoCmd_EnableExternalTrigger(Connection &conn, uint32_t mode)
{
    return SetRefusedUnlessZero<Cmd_EnDisExtTrig>(conn, mode, Tavo_TimerTrgEn);
}

// Refused while either trigger source is on; any other status is success.
uint32_t TavoCmd_SoftwareTrigger(Connection &conn, uint32_t source)
{
    CommandFor<Cmd_SoftwareTrigger> cmd(conn);
    cmd.Set<"Source">(source & 0xFFu);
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
    CommandFor<Cmd_EnDisTimestamp> cmd(conn);
    cmd.Set<"Channel">(static_cast<uint32_t>(axis + 1)).Set<"Mode">(mode);
    uint32_t status = 0;
    if (uint32_t r = ExecuteAndRead(cmd, &status))
        return r;
    return status;
}
