#include "Tavo_cmd/display.h"

#include "Tavo_cmd/channel.h"

namespace {

constexpr int32_t kLevelBytes = 16;
constexpr int32_t kDisplayedPositionBytes = 24;
constexpr int32_t kAddInfoBytes = 24;
// The interface type the device reports for an axis it does not have.
constexpr uint32_t kNoAxis = 255;

uint32_t ReadBlock(Connection &conn, CommandIndex index, uint8_t *into, int32_t length)
{
    Command cmd(conn, index);
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.GetBytes(0, into, length);
}

uint32_t SetOne(Connection &conn, CommandIndex index, uint32_t value)
{
    Command cmd(conn, index);
    cmd.Set(0, value);
    return Tavo_ExecuteForStatus(cmd);
}

} // namespace

uint32_t TavoCmd_GetExtInputs(Connection &conn, uint8_t *levels)
{
    return ReadBlock(conn, Cmd_GetExtInputs, levels, kLevelBytes);
}

uint32_t TavoCmd_GetExtOutputs(Connection &conn, uint8_t *levels)
{
    return ReadBlock(conn, Cmd_GetExtOutputs, levels, kLevelBytes);
}

uint32_t TavoCmd_GetStatusBar(Connection &conn, uint8_t *levels)
{
    return ReadBlock(conn, Cmd_GetStatusBar, levels, kLevelBytes);
}

uint32_t TavoCmd_GetStatusIndicator(Connection &conn, uint8_t *levels)
{
    return ReadBlock(conn, Cmd_GetStatusIndicator, levels, kLevelBytes);
}

uint32_t TavoCmd_GetDisplayedPosition(Connection &conn, uint8_t *displayedPosition)
{
    return ReadBlock(conn, Cmd_GetDisplayedPosition, displayedPosition, kDisplayedPositionBytes);
}

uint32_t TavoCmd_GetError(Connection &conn, char *buffer, uint32_t capacity)
{
    Command cmd(conn, Cmd_GetError);
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    if (length == 0)
        return Tavo_NoErrorMessage;
    const auto n = static_cast<uint32_t>(length);
    if (capacity == 0) {
        // No room for even the terminator: only tell whether a message is pending.
        char first = 0;
        if (uint32_t r = cmd.GetBytes(0, &first, 1))
            return r;
        return first == 0 ? Tavo_NoErrorMessage : 0;
    }
    const uint32_t copied = n < capacity ? n : capacity;
    if (uint32_t r = cmd.GetBytes(0, buffer, static_cast<int32_t>(copied)))
        return r;
    if (n > capacity)
        buffer[capacity - 1] = 0;
    return buffer[0] == 0 ? Tavo_NoErrorMessage : 0;
}

uint32_t TavoCmd_GetNumberAxis(Connection &conn, uint32_t *count)
{
    Command cmd(conn, Cmd_GetNumberAxis);
    return Tavo_ExecuteForValue(cmd, count);
}

uint32_t TavoCmd_GetDisplayMode(Connection &conn, int32_t *mode)
{
    Command cmd(conn, Cmd_GetDisplayMode);
    uint32_t value = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &value))
        return r;
    *mode = static_cast<int32_t>(value);
    return 0;
}

uint32_t TavoCmd_GetTemperature(Connection &conn, int16_t *status, int64_t *temperature)
{
    Command cmd(conn, Cmd_GetTemperature);
    uint32_t word = 0;
    int64_t value = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &word))
        return r;
    if (uint32_t r = cmd.Get(1, &value))
        return r;
    *status = static_cast<int16_t>(word);
    *temperature = value;
    return 0;
}

uint32_t TavoCmd_GetPositionInfo(Connection &conn, int16_t *status, int64_t *position,
                                 uint8_t *info)
{
    Command cmd(conn, Cmd_GetPositionInfo);
    uint32_t word = 0;
    int64_t value = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &word))
        return r;
    if (uint32_t r = cmd.Get(1, &value))
        return r;
    if (uint32_t r = cmd.GetBytes(2, info, kAddInfoBytes))
        return r;
    *status = static_cast<int16_t>(word);
    *position = value;
    return 0;
}

uint32_t TavoCmd_GetRefMode(Connection &conn, int32_t axis, int32_t *active)
{
    Command cmd(conn, Cmd_GetRefMode);
    uint32_t mask = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &mask))
        return r;
    *active = Tavo_ChannelBit(mask, axis);
    return 0;
}

uint32_t TavoCmd_GetAxisInfo(Connection &conn, int32_t axis, int32_t *interfaceType,
                             int32_t *encoderType, int32_t *referenceMarkKind)
{
    Command cmd(conn, Cmd_GetAxisInfo);
    cmd.Set(0, Tavo_Channel(axis));
    uint32_t values[3] = {};
    if (uint32_t r = cmd.Execute())
        return r;
    for (int32_t i = 0; i < 3; ++i)
        if (uint32_t r = cmd.Get(i, &values[i]))
            return r;
    *interfaceType = static_cast<int32_t>(values[0]);
    *encoderType = static_cast<int32_t>(values[1]);
    *referenceMarkKind = static_cast<int32_t>(values[2]);
    return values[0] == kNoAxis ? Tavo_InvChannel : 0;
}

uint32_t TavoCmd_SetMeasMode(Connection &conn, uint32_t measMode)
{
    return SetOne(conn, Cmd_SetMeasMode, measMode);
}

uint32_t TavoCmd_SetDatum(Connection &conn, uint32_t datum)
{
    return SetOne(conn, Cmd_SetDatum, datum);
}

uint32_t TavoCmd_SetLinearUnits(Connection &conn, uint32_t units)
{
    return SetOne(conn, Cmd_SetLinearUnits, units);
}

uint32_t TavoCmd_SetAngularUnits(Connection &conn, uint32_t units)
{
    return SetOne(conn, Cmd_SetAngularUnits, units);
}

uint32_t TavoCmd_SetMeasDisplay(Connection &conn, uint32_t display)
{
    return SetOne(conn, Cmd_SetMeasDisplay, display);
}

uint32_t TavoCmd_SetDisplayMode(Connection &conn, uint32_t mode)
{
    return SetOne(conn, Cmd_SetDisplayMode, mode);
}

uint32_t TavoCmd_SetCompensation(Connection &conn, uint32_t mode)
{
    return SetOne(conn, Cmd_SetCompensation, mode);
}
