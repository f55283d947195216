// Display settings and readouts of the front panel: what the display shows
// and how, the level and status blocks, the error message, the axes.
#include "Tavo_cmd/display.h"
#include "exported.h"
#include "tavolink.h"

namespace {

// A setter's work under the connection's lock.
using Setter = uint32_t (*)(Connection &, uint32_t);

// The device answers a setting it cannot take in its current state with
// Status 1.
uint32_t SetDisplay(int32_t handle, Setter set, int32_t value)
{
    // The value is not range-checked here: the cast turns -1 into 0xFFFFFFFF and hands it to the
    // setter. Translating the status outside the connection call lets all setters that come
    // through here share one rule.
    return Tavo_MapStatus(
        Tavo_ConnectionCall(handle,
                            [&](Connection &c) { return set(c, static_cast<uint32_t>(value)); }),
        {{1, Tavo_CantChangeMod}});
}

using BlockReader = uint32_t (*)(Connection &, uint8_t *);

// No buffer size is passed along, so the caller's buffer must be large enough for whatever the
// chosen reader writes.
uint32_t ReadBlock(int32_t handle, BlockReader read, uint8_t *into)
{
    return Tavo_ConnectionCall(handle, [&](Connection &c) { return read(c, into); });
}

} // namespace

uint32_t TavoReadInputs(int32_t handle, uint8_t *levels)
{
    return ReadBlock(handle, TavoCmd_GetExtInputs, levels);
}

uint32_t TavoReadOutputs(int32_t handle, uint8_t *levels)
{
    return ReadBlock(handle, TavoCmd_GetExtOutputs, levels);
}

uint32_t TavoReadStatusBar(int32_t handle, uint8_t *levels)
{
    return ReadBlock(handle, TavoCmd_GetStatusBar, levels);
}

uint32_t TavoReadStatusIndicator(int32_t handle, uint8_t *levels)
{
    return ReadBlock(handle, TavoCmd_GetStatusIndicator, levels);
}

uint32_t TavoGetDisplayedPosition(int32_t handle, uint8_t *displayedPosition)
{
    return ReadBlock(handle, TavoCmd_GetDisplayedPosition, displayedPosition);
}

uint32_t TavoGetErrorMessage(int32_t handle, char *buffer, uint32_t capacity)
{
    // Unlike the block readers, this command is told the buffer's capacity.
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_GetError(c, buffer, capacity); });
}

uint32_t TavoGetNumberOfConnectedAxis(int32_t handle, uint32_t *count)
{
    return Tavo_ConnectionCall(handle,
                               [&](Connection &c) { return TavoCmd_GetNumberAxis(c, count); });
}

uint32_t TavoGet_Display_Mode(int32_t handle, int32_t *displayMode)
{
    // Readouts such as this return the call's result untranslated; only the setters map Status 1
    // to Tavo_CantChangeMod.
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_GetDisplayMode(c, displayMode); });
}

uint32_t TavoGetTemperature(int32_t handle, int16_t *status, int64_t *temperature)
{
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_GetTemperature(c, status, temperature); });
}

uint32_t TavoGetPositionInfo(int32_t handle, int16_t *status, int64_t *position, uint8_t *info)
{
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_GetPositionInfo(c, status, position, info); });
}

uint32_t TavoGetRefMode(int32_t axis, int32_t *active)
{
    // Takes an axis handle from TavoGetAxis, not a connection handle. Tavo_AxisCall turns it into
    // the connection and the axis index that the command needs.
    return Tavo_AxisCall(
        axis, [&](Connection &c, int32_t index) { return TavoCmd_GetRefMode(c, index, active); });
}

uint32_t TavoGetAxisInfo(int32_t axis, int32_t *interfaceType, int32_t *encoderType,
                         int32_t *referenceMarkKind)
{
    // The three outputs are filled by one command in one call, so they describe the same axis.
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_GetAxisInfo(c, index, interfaceType, encoderType, referenceMarkKind);
    });
}

uint32_t TavoSet_MeasMode(int32_t handle, int32_t measMode)
{
    // This setter and those after it that use SetDisplay differ only in the command they pass; a
    // new one needs the Setter signature, a connection and one unsigned value.
    return SetDisplay(handle, TavoCmd_SetMeasMode, measMode);
}

uint32_t TavoSet_Datum(int32_t handle, int32_t datum)
{
    return SetDisplay(handle, TavoCmd_SetDatum, datum);
}

uint32_t TavoSet_Linear_Units(int32_t handle, int32_t linearUnits)
{
    return SetDisplay(handle, TavoCmd_SetLinearUnits, linearUnits);
}

uint32_t TavoSet_Angular_Units(int32_t handle, int32_t angularUnits)
{
    return SetDisplay(handle, TavoCmd_SetAngularUnits, angularUnits);
}

uint32_t TavoSet_Meas_Display(int32_t handle, int32_t measDisplay)
{
    return SetDisplay(handle, TavoCmd_SetMeasDisplay, measDisplay);
}

uint32_t TavoSet_Display_Mode(int32_t handle, int32_t displayMode)
{
    return SetDisplay(handle, TavoCmd_SetDisplayMode, displayMode);
}

// The device refuses the switch with Status 1 (the mode cannot change now)
// or 2 (Tavo_TmpCmpEn).
uint32_t TavoEnable_TmpCompensation(int32_t handle, int32_t enable)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails like
    // 2 does, so only 0 and 1 pass. The check comes before the connection call, so a bad value is
    // reported even when the handle is invalid too.
    if (static_cast<uint32_t>(enable) > 1)
        return Tavo_ParamInvalid;
    // SetDisplay cannot be used here because it translates Status 1 alone, and this command needs
    // a second mapping for Status 2.
    return Tavo_MapStatus(Tavo_ConnectionCall(handle,
                                              [&](Connection &c) {
                                                  return TavoCmd_SetCompensation(
                                                      c, static_cast<uint32_t>(enable));
                                              }),
                          {{1, Tavo_CantChangeMod}, {2, Tavo_TmpCmpEn}});
}
