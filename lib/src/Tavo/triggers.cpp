// Trigger sources, trigger counter and timestamps: one command each.
#include "Tavo_cmd/triggers.h"

#include "exported.h"
#include "tavolink.h"

// Each function passes its arguments to one device command and returns the result of the call
// without remapping it. Tavo_ConnectionCall turns a connection handle into the Connection the
// command runs on; the one per-axis function goes through Tavo_AxisCall, which also supplies the
// axis index. On/off arguments are checked before the handle is used, so a bad flag is reported
// even when the handle is bad too.
uint32_t TavoGetTimestampTicks(int32_t handle, uint32_t *ticks)
{
    return Tavo_ConnectionCall(handle,
                               [&](Connection &c) { return TavoCmd_GetTimestampTicks(c, ticks); });
}

// The period goes to the command as given, 0 included; no range is checked at this level.
uint32_t TavoSetTimestampPeriod(int32_t handle, uint32_t period)
{
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_SetTimestampPeriod(c, period); });
}

uint32_t TavoResetTimestamp(int32_t handle)
{
    return Tavo_ConnectionCall(handle, [](Connection &c) { return TavoCmd_ResetTimestamp(c); });
}

uint32_t TavoGetTimerTriggerTicks(int32_t handle, uint32_t *ticks)
{
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_GetTimerTriggerTicks(c, ticks); });
}

uint32_t TavoSetTimerTriggerPeriod(int32_t handle, uint32_t period)
{
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_SetTimerTriggerPeriod(c, period); });
}

uint32_t TavoGetTimerTriggerPeriod(int32_t handle, uint32_t *period)
{
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_GetTimerTriggerPeriod(c, period); });
}

uint32_t TavoEnableTimerTrigger(int32_t handle, uint32_t enable)
{
    // The flag is unsigned, so this one test leaves only 0 and 1: a caller's -1 arrives as
    // 4294967295 and gets Tavo_ParamInvalid with no command sent.
    if (enable > 1)
        return Tavo_ParamInvalid;
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_EnableTimerTrigger(c, enable); });
}

uint32_t TavoResetTriggerCounter(int32_t handle)
{
    return Tavo_ConnectionCall(handle,
                               [](Connection &c) { return TavoCmd_ResetTriggerCounter(c); });
}

uint32_t TavoEnableIncrementalTermination(int32_t handle, uint32_t enable)
{
    if (enable > 1)
        return Tavo_ParamInvalid;
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_EnableIncrementalTermination(c, enable); });
}

uint32_t TavoEnableExternalTrigger(int32_t handle, uint32_t enable)
{
    if (enable > 1)
        return Tavo_ParamInvalid;
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_EnableExternalTrigger(c, enable); });
}

uint32_t TavoSoftwareTrigger(int32_t handle, int32_t source)
{
    return Tavo_ConnectionCall(handle, [&](Connection &c) {
        // The cast keeps the bit pattern, so source 3 stays 3 while -1 would go out as 4294967295.
        return TavoCmd_SoftwareTrigger(c, static_cast<uint32_t>(source));
    });
}

// Takes an axis handle, not a connection handle: the setting applies to the one axis whose index
// is passed on.
uint32_t TavoSetTimestamp(int32_t axis, uint32_t enable)
{
    if (enable > 1)
        return Tavo_ParamInvalid;
    return Tavo_AxisCall(
        axis, [&](Connection &c, int32_t index) { return TavoCmd_SetTimestamp(c, index, enable); });
}
