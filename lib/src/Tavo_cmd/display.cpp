/*
 * Reads display state from the device and sends display settings to it, one command per call on
 * the given connection. Block readouts go through ReadBlock and settings through SetOne, so those
 * functions differ only in command and length. The other readouts fetch named fields into locals
 * and convert them to the caller's types. The first failure ends a call, and its code is returned.
 */
#include "Tavo_cmd/display.h"

#include "Tavo_cmd/channel.h"

namespace {

// These lengths are also the least room the caller's buffer needs, since the block functions take
// no capacity.
constexpr int32_t kLevelBytes = 16;
constexpr int32_t kDisplayedPositionBytes = 24;
constexpr int32_t kAddInfoBytes = 24;
// The interface type the device reports for an axis it does not have.
constexpr uint32_t kNoAxis = 255;

// The commands whose reply is one block of bytes.
template <CommandIndex C>
uint32_t ReadBlock(Connection &conn, uint8_t *into, int32_t length)
{
    CommandFor<C> cmd(conn);
    if (uint32_t r = cmd.Execute())
        return r;
    // Asks for exactly length bytes, whatever the size of the reply.
    return cmd.GetOnlyBytes(into, length);
}

// The display settings: one value out, one Status back.
template <CommandIndex C>
uint32_t SetOne(Connection &conn, uint32_t value)
{
    CommandFor<C> cmd(conn);
    // The field is not named, so this template fits only commands with a single parameter.
    cmd.SetOnly(value);
    return Tavo_ExecuteForStatus(cmd);
}

} // namespace

uint32_t TavoCmd_GetExtInputs(Connection &conn, uint8_t *levels)
{
    return ReadBlock<Cmd_GetExtInputs>(conn, levels, kLevelBytes);
}

uint32_t TavoCmd_GetExtOutputs(Connection &conn, uint8_t *levels)
{
    return ReadBlock<Cmd_GetExtOutputs>(conn, levels, kLevelBytes);
}

uint32_t TavoCmd_GetStatusBar(Connection &conn, uint8_t *levels)
{
    return ReadBlock<Cmd_GetStatusBar>(conn, levels, kLevelBytes);
}

uint32_t TavoCmd_GetStatusIndicator(Connection &conn, uint8_t *levels)
{
    return ReadBlock<Cmd_GetStatusIndicator>(conn, levels, kLevelBytes);
}

uint32_t TavoCmd_GetDisplayedPosition(Connection &conn, uint8_t *displayedPosition)
{
    return ReadBlock<Cmd_GetDisplayedPosition>(conn, displayedPosition, kDisplayedPositionBytes);
}

// Copies at most capacity bytes. A 100-byte message with capacity 16 gives 16 copied bytes, the
// last of which is then overwritten with zero, leaving 15 characters.
uint32_t TavoCmd_GetError(Connection &conn, char *buffer, uint32_t capacity)
{
    CommandFor<Cmd_GetError> cmd(conn);
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    // An empty reply has no first byte to inspect, so it is settled before any read.
    if (length == 0)
        return Tavo_NoErrorMessage;
    const auto n = static_cast<uint32_t>(length);
    if (capacity == 0) {
        // No room for even the terminator: only tell whether a message is pending.
        char first = 0;
        // The byte goes into a local, so the buffer is not touched and may be null in this case.
        if (uint32_t r = cmd.GetBytes<"message">(&first, 1))
            return r;
        return first == 0 ? Tavo_NoErrorMessage : 0;
    }
    const uint32_t copied = n < capacity ? n : capacity;
    if (uint32_t r = cmd.GetBytes<"message">(buffer, static_cast<int32_t>(copied)))
        return r;
    if (n > capacity)
        buffer[capacity - 1] = 0;
    // Both n and capacity are at least 1 here, so buffer[0] has been written. A message that
    // begins with a zero byte counts as none.
    return buffer[0] == 0 ? Tavo_NoErrorMessage : 0;
}

uint32_t TavoCmd_GetNumberAxis(Connection &conn, uint32_t *count)
{
    CommandFor<Cmd_GetNumberAxis> cmd(conn);
    return Tavo_ExecuteForValue(cmd, count);
}

uint32_t TavoCmd_GetDisplayMode(Connection &conn, int32_t *mode)
{
    CommandFor<Cmd_GetDisplayMode> cmd(conn);
    // The shared helper delivers an unsigned value, while the caller expects a signed one; the
    // local also keeps *mode unchanged on failure.
    uint32_t value = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &value))
        return r;
    *mode = static_cast<int32_t>(value);
    return 0;
}

uint32_t TavoCmd_GetTemperature(Connection &conn, int16_t *status, int64_t *temperature)
{
    CommandFor<Cmd_GetTemperature> cmd(conn);
    uint32_t word = 0;
    int64_t value = 0;
    if (uint32_t r = cmd.Execute())
        return r;
    if (uint32_t r = cmd.Get<"Status">(&word))
        return r;
    // The reply calls the temperature field Position. Both fields are read before either output is
    // written.
    if (uint32_t r = cmd.Get<"Position">(&value))
        return r;
    *status = static_cast<int16_t>(word);
    *temperature = value;
    return 0;
}

uint32_t TavoCmd_GetPositionInfo(Connection &conn, int16_t *status, int64_t *position,
                                 uint8_t *info)
{
    CommandFor<Cmd_GetPositionInfo> cmd(conn);
    uint32_t word = 0;
    int64_t value = 0;
    if (uint32_t r = cmd.Execute())
        return r;
    if (uint32_t r = cmd.Get<"StatusWord">(&word))
        return r;
    if (uint32_t r = cmd.Get<"Position">(&value))
        return r;
    // The block goes straight into the caller's buffer, which needs 24 bytes. It is read last, so
    // a failure in the two fields before it leaves all outputs unwritten.
    if (uint32_t r = cmd.GetBytes<"add_info">(info, kAddInfoBytes))
        return r;
    *status = static_cast<int16_t>(word);
    *position = value;
    return 0;
}

// No axis is sent: the reply is one mask for all axes, and the bit is picked here. A mask of 5
// gives 1 for axis 2 and 0 for axis 1.
uint32_t TavoCmd_GetRefMode(Connection &conn, int32_t axis, int32_t *active)
{
    CommandFor<Cmd_GetRefMode> cmd(conn);
    uint32_t mask = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &mask))
        return r;
    *active = Tavo_ChannelBit(mask, axis);
    return 0;
}

uint32_t TavoCmd_GetAxisInfo(Connection &conn, int32_t axis, int32_t *interfaceType,
                             int32_t *encoderType, int32_t *referenceMarkKind)
{
    CommandFor<Cmd_GetAxisInfo> cmd(conn);
    cmd.Set<"Channel">(Tavo_Channel(axis));
    // Collected here first, so that a failure at the second or third field leaves the outputs
    // unchanged.
    uint32_t values[3] = {};
    uint32_t r = cmd.Execute();
    if (r == 0)
        r = cmd.Get<"type_interface">(&values[0]);
    if (r == 0)
        r = cmd.Get<"type_encoder">(&values[1]);
    if (r == 0)
        r = cmd.Get<"kind_refmarks">(&values[2]);
    if (r != 0)
        return r;
    *interfaceType = static_cast<int32_t>(values[0]);
    *encoderType = static_cast<int32_t>(values[1]);
    *referenceMarkKind = static_cast<int32_t>(values[2]);
    // The outputs are already written at this point, so the caller sees interface type 255
    // together with the error.
    return values[0] == kNoAxis ? Tavo_InvChannel : 0;
}

// This setter and those below do no range check; judging the value is left to the device, whose
// Status is returned.
uint32_t TavoCmd_SetMeasMode(Connection &conn, uint32_t measMode)
{
    return SetOne<Cmd_SetMeasMode>(conn, measMode);
}

uint32_t TavoCmd_SetDatum(Connection &conn, uint32_t datum)
{
    return SetOne<Cmd_SetDatum>(conn, datum);
}

// Linear and angular units are separate commands, so setting one sends nothing about the other.
uint32_t TavoCmd_SetLinearUnits(Connection &conn, uint32_t units)
{
    return SetOne<Cmd_SetLinearUnits>(conn, units);
}

uint32_t TavoCmd_SetAngularUnits(Connection &conn, uint32_t units)
{
    return SetOne<Cmd_SetAngularUnits>(conn, units);
}

uint32_t TavoCmd_SetMeasDisplay(Connection &conn, uint32_t display)
{
    return SetOne<Cmd_SetMeasDisplay>(conn, display);
}

uint32_t TavoCmd_SetDisplayMode(Connection &conn, uint32_t mode)
{
    return SetOne<Cmd_SetDisplayMode>(conn, mode);
}

uint32_t TavoCmd_SetCompensation(Connection &conn, uint32_t mode)
{
    return SetOne<Cmd_SetCompensation>(conn, mode);
}
