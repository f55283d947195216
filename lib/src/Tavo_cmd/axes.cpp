/*
 * Builds one device command per call, with the axis as its channel, runs it on the given
 * connection and turns the reply into a result code. That single code carries both failures of the
 * exchange and refusals by the device, and 0 means success. Where a reply can be either a short
 * refusal or full data, the reply length decides which fields are read. Data goes into locals
 * first and reaches the caller after the last field has been read without error.
 */
#include "Tavo_cmd/axes.h"

#include "Tavo_cmd/channel.h"

namespace {

// The three clear commands share one request shape and one result rule.
template <CommandIndex C>
uint32_t ClearWithMask(Connection &conn, int32_t axis, uint32_t mask)
{
    CommandFor<C> cmd(conn);
    // Axis 0 is sent as Channel 1. The mask is passed on as given.
    cmd.template Set<"Channel">(Tavo_Channel(axis)).template Set<"Mask">(mask);
    return Tavo_ExecuteForStatus(cmd);
}

// The device answers GetEncChannelData with one status byte when it cannot
// deliver the data.
uint32_t EncoderDataRefusal(uint32_t status)
{
    // A status of 0 also ends in the default branch, so a one-byte reply never passes for success.
    switch (status) {
    case 1:
        return Tavo_InvChannel;
    case 2:
        return Tavo_TimerTrgEn;
    case 3:
        return Tavo_ExtTrgEn;
    case 4:
        return Tavo_SoftRTEn;
    default:
        return Tavo_InvalidResponse;
    }
}

} // namespace

uint32_t TavoCmd_InitAxis(Connection &conn, int32_t axis, uint32_t flags, uint32_t value1,
                          uint32_t value2, uint32_t value3)
{
    // The row calls the three value fields Channel as well.
    CommandFor<Cmd_InputConfig> cmd(conn);
    // The number after the name selects which of the equally named fields is written; the first
    // one holds the axis.
    cmd.Set<"Channel">(Tavo_Channel(axis))
        .Set<"Flags">(flags)
        .Set<"Channel", 1>(value1)
        .Set<"Channel", 2>(value2)
        .Set<"Channel", 3>(value3);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_ClearCounter(Connection &conn, int32_t axis)
{
    // This command names its axis by a mask bit, not by a channel number.
    CommandFor<Cmd_ClrPosCounter> cmd(conn);
    // Axis 2 gives 1 << 2 = 4. The channel number 3 would, read as a mask, name axes 0 and 1
    // instead.
    cmd.Set<"Channel">(Tavo_ChannelMask(axis));
    uint32_t active = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &active))
        return r;
    // Any non-zero reply becomes the one error code, and its value is dropped.
    return active != 0 ? Tavo_InvChannel : 0;
}

uint32_t TavoCmd_GetPosition(Connection &conn, int32_t axis, uint16_t *statusWord,
                             int64_t *position)
{
    CommandFor<Cmd_GetPosition> cmd(conn);
    cmd.Set<"Channel">(Tavo_Channel(axis));
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    // Four bytes are a Status alone, so this test must come before the position fields are read.
    if (length == 4) {
        uint32_t status = 0;
        if (uint32_t r = cmd.Get<"Status">(&status))
            return r;
        return status;
    }
    uint32_t word = 0;
    int64_t pos = 0;
    if (uint32_t r = cmd.Get<"StatusWord">(&word))
        return r;
    if (uint32_t r = cmd.Get<"Position">(&pos))
        return r;
    *statusWord = static_cast<uint16_t>(word);
    *position = pos;
    return 0;
}

uint32_t TavoCmd_GetEncoderData(Connection &conn, int32_t axis, EncoderChannelData *data)
{
    CommandFor<Cmd_GetEncChannelData> cmd(conn);
    cmd.Set<"Channel">(Tavo_Channel(axis));
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    // One byte is a refusal code, which is translated instead of being returned raw.
    if (length == 1) {
        uint32_t status = 0;
        if (uint32_t r = cmd.Get<"Status">(&status))
            return r;
        return EncoderDataRefusal(status);
    }
    EncoderChannelData d{};
    uint32_t r = cmd.Get<"TriggerCounter">(&d.TriggerCounter);
    // Index 1 picks the second field named Status, the one in the data reply; the first is the
    // one-byte refusal read above.
    if (r == 0)
        r = cmd.Get<"Status", 1>(&d.Status);
    if (r == 0)
        r = cmd.Get<"Position">(&d.Position);
    if (r == 0)
        r = cmd.Get<"Timestamp">(&d.Timestamp);
    if (r == 0)
        r = cmd.Get<"ReferencePosition1">(&d.ReferencePosition1);
    if (r == 0)
        r = cmd.Get<"ReferencePosition2">(&d.ReferencePosition2);
    if (r == 0)
        r = cmd.Get<"DistanceCodedReferencePosition">(&d.DistanceCodedReferencePosition);
    if (r == 0)
        r = cmd.Get<"AnalogueEncoderSignalA">(&d.AnalogueEncoderSignalA);
    if (r == 0)
        r = cmd.Get<"AnalogueEncoderSignalB">(&d.AnalogueEncoderSignalB);
    if (r == 0)
        *data = d;
    return r;
}

uint32_t TavoCmd_ClearVenorEncoderErrors(Connection &conn, int32_t axis, uint32_t mask)
{
    return ClearWithMask<Cmd_ClrVenorEncErrors>(conn, axis, mask);
}

uint32_t TavoCmd_ClearIncrementalEncoderErrors(Connection &conn, int32_t axis, uint32_t mask)
{
    return ClearWithMask<Cmd_ClrIncrEncErrors>(conn, axis, mask);
}

uint32_t TavoCmd_ClearRefLatchStatus(Connection &conn, int32_t axis, uint32_t mask)
{
    return ClearWithMask<Cmd_ClrRefLatchStatus>(conn, axis, mask);
}

uint32_t TavoCmd_ClearEncoderErrors(Connection &conn, int32_t axis, uint32_t mask)
{
    // Only Tavo_InvChannel leads to the second command; success or any other error returns at
    // once. The comparison works on the device's untranslated Status, so it relies on the device
    // using the same number as the library constant.
    uint32_t r = TavoCmd_ClearVenorEncoderErrors(conn, axis, mask);
    if (r == Tavo_InvChannel)
        r = TavoCmd_ClearIncrementalEncoderErrors(conn, axis, mask);
    return r;
}
