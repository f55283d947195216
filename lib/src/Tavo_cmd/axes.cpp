#include "Tavo_cmd/axes.h"

#include "Tavo_cmd/channel.h"

namespace {

uint32_t ClearWithMask(Connection &conn, CommandIndex index, int32_t axis, uint32_t mask)
{
    Command cmd(conn, index);
    cmd.Set(0, Tavo_Channel(axis)).Set(1, mask);
    return Tavo_ExecuteForStatus(cmd);
}

// Reply parameters of GetEncChannelData, in the order the data is read.
enum EncChannelReply : int32_t {
    Enc_StatusByte = 0,
    Enc_TriggerCounter,
    Enc_Status,
    Enc_Position,
    Enc_Timestamp,
    Enc_ReferencePosition1,
    Enc_ReferencePosition2,
    Enc_DistanceCodedReferencePosition,
    Enc_AnalogueEncoderSignalA,
    Enc_AnalogueEncoderSignalB,
};

// The device answers GetEncChannelData with one status byte when it cannot
// deliver the data.
uint32_t EncoderDataRefusal(uint32_t status)
{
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
    Command cmd(conn, Cmd_InputConfig);
    cmd.Set(0, Tavo_Channel(axis)).Set(1, flags).Set(2, value1).Set(3, value2).Set(4, value3);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_ClearCounter(Connection &conn, int32_t axis)
{
    // This command names its axis by a mask bit, not by a channel number.
    Command cmd(conn, Cmd_ClrPosCounter);
    cmd.Set(0, Tavo_ChannelMask(axis));
    uint32_t active = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &active))
        return r;
    return active != 0 ? Tavo_InvChannel : 0;
}

uint32_t TavoCmd_GetPosition(Connection &conn, int32_t axis, uint16_t *statusWord, int64_t *position)
{
    Command cmd(conn, Cmd_GetPosition);
    cmd.Set(0, Tavo_Channel(axis));
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    if (length == 4) {
        uint32_t status = 0;
        if (uint32_t r = cmd.Get(0, &status))
            return r;
        return status;
    }
    uint32_t word = 0;
    int64_t pos = 0;
    if (uint32_t r = cmd.Get(1, &word))
        return r;
    if (uint32_t r = cmd.Get(2, &pos))
        return r;
    *statusWord = static_cast<uint16_t>(word);
    *position = pos;
    return 0;
}

uint32_t TavoCmd_GetEncoderData(Connection &conn, int32_t axis, EncoderChannelData *data)
{
    Command cmd(conn, Cmd_GetEncChannelData);
    cmd.Set(0, Tavo_Channel(axis));
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    if (length == 1) {
        uint32_t status = 0;
        if (uint32_t r = cmd.Get(Enc_StatusByte, &status))
            return r;
        return EncoderDataRefusal(status);
    }
    EncoderChannelData d{};
    uint32_t r = cmd.Get(Enc_TriggerCounter, &d.TriggerCounter);
    if (r == 0)
        r = cmd.Get(Enc_Status, &d.Status);
    if (r == 0)
        r = cmd.Get(Enc_Position, &d.Position);
    if (r == 0)
        r = cmd.Get(Enc_Timestamp, &d.Timestamp);
    if (r == 0)
        r = cmd.Get(Enc_ReferencePosition1, &d.ReferencePosition1);
    if (r == 0)
        r = cmd.Get(Enc_ReferencePosition2, &d.ReferencePosition2);
    if (r == 0)
        r = cmd.Get(Enc_DistanceCodedReferencePosition, &d.DistanceCodedReferencePosition);
    if (r == 0)
        r = cmd.Get(Enc_AnalogueEncoderSignalA, &d.AnalogueEncoderSignalA);
    if (r == 0)
        r = cmd.Get(Enc_AnalogueEncoderSignalB, &d.AnalogueEncoderSignalB);
    if (r == 0)
        *data = d;
    return r;
}

uint32_t TavoCmd_ClearVenorEncoderErrors(Connection &conn, int32_t axis, uint32_t mask)
{
    return ClearWithMask(conn, Cmd_ClrVenorEncErrors, axis, mask);
}

uint32_t TavoCmd_ClearIncrementalEncoderErrors(Connection &conn, int32_t axis, uint32_t mask)
{
    return ClearWithMask(conn, Cmd_ClrIncrEncErrors, axis, mask);
}

uint32_t TavoCmd_ClearRefLatchStatus(Connection &conn, int32_t axis, uint32_t mask)
{
    return ClearWithMask(conn, Cmd_ClrRefLatchStatus, axis, mask);
}

uint32_t TavoCmd_ClearEncoderErrors(Connection &conn, int32_t axis, uint32_t mask)
{
    uint32_t r = TavoCmd_ClearVenorEncoderErrors(conn, axis, mask);
    if (r == Tavo_InvChannel)
        r = TavoCmd_ClearIncrementalEncoderErrors(conn, axis, mask);
    return r;
}
