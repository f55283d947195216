// Front panel: key presses, the mode commands and the LCD record.
#include "Tavo_cmd/frontpanel.h"
#include "exported.h"
#include "tavolink.h"

namespace {

// Sends one mode command; a Status of 1 (the device refuses) becomes
// `refused`, every other value passes.
uint32_t ModeCommand(int32_t handle, uint32_t code, uint32_t refused)
{
    return Tavo_MapStatus(
        Tavo_ConnectionCall(handle, [&](Connection &c) { return TavoCmd_TavoModeCmd(c, code); }),
        {{1, refused}});
}

// Mode commands whose Status goes to the caller as the device sent it.
uint32_t ModeCommand(int32_t handle, uint32_t code)
{
    return ModeCommand(handle, code, 1);
}

} // namespace

uint32_t TavoSetKey(int32_t handle, int32_t key)
{
    return Tavo_MapStatus(
        Tavo_ConnectionCall(
            handle,
            [&](Connection &c) { return TavoCmd_TavoKeyCmd(c, static_cast<uint32_t>(key)); }),
        {{1, Tavo_KeyError}});
}

uint32_t TavoPresetCounter(int32_t handle)
{
    return ModeCommand(handle, 1, Tavo_CantPreset);
}

uint32_t TavoClearError(int32_t handle)
{
    return ModeCommand(handle, 2);
}

uint32_t TavoLockKeypad(int32_t handle)
{
    return ModeCommand(handle, 3, Tavo_CantLockKeypad);
}

uint32_t TavoReleaseKeypad(int32_t handle)
{
    return ModeCommand(handle, 4, Tavo_CantReleaseKeypad);
}

uint32_t TavoStartMeasurement(int32_t handle)
{
    return ModeCommand(handle, 5, Tavo_CantStartMeasurement);
}

uint32_t TavoStopMeasurement(int32_t handle)
{
    return ModeCommand(handle, 6, Tavo_CantStoppMeasurement);
}

uint32_t TavoClear_RefStatus(int32_t handle)
{
    return ModeCommand(handle, 7, Tavo_CantChangeREFstatus);
}

uint32_t TavoStart_Ref(int32_t handle)
{
    return ModeCommand(handle, 8, Tavo_CantChangeREFstatus);
}

uint32_t TavoStop_Ref(int32_t handle)
{
    return ModeCommand(handle, 9, Tavo_CantChangeREFstatus);
}

// The device acknowledges the deletion of the SPC values with Status 1.
uint32_t TavoDelete_SPC_Values(int32_t handle)
{
    return ModeCommand(handle, 10, 0);
}

uint32_t TavoClearEncoderError(int32_t handle)
{
    return ModeCommand(handle, 11);
}

uint32_t TavoClearLostTriggerErrors(int32_t handle)
{
    return ModeCommand(handle, 12);
}

uint32_t TavoGet_LCD_Data(int32_t handle, uint8_t *buffer, uint32_t capacity, int32_t *replyLength)
{
    return Tavo_ConnectionCall(handle, [&](Connection &c) {
        return TavoCmd_Get_LCD_Data(c, buffer, capacity, replyLength);
    });
}
