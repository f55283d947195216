// Venor serial encoders on an axis: interface versions 2.1 and 2.2, and the
// combined read of the absolute and incremental positions. The device's
// status comes back unchanged.
#include "Tavo_cmd/venor.h"
#include "exported.h"
#include "tavolink.h"

// Turns an axis number into a device command for serial encoders: each function hands
// Tavo_AxisCall a lambda, which receives the connection and the channel and calls the TavoCmd_
// function of the same name. The caller's pointers and values pass through as given, with no check
// or conversion here, and the result of Tavo_AxisCall is returned as it is. The lambdas capture
// the parameters by reference. The 2.1 calls carry just the data of their own command, while each
// 2.2 call also takes the status, position and two info outputs.
uint32_t TavoVenor21GetPosition(int32_t axis, uint16_t *status, int64_t *position)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor21GetPosition(c, channel, status, position);
    });
}

// The range travels in a command of its own: the 2.1 memory read and write below take an address
// but no range.
uint32_t TavoVenor21SelectMemRange(int32_t axis, uint8_t memRange)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor21SelectMemRange(c, channel, memRange);
    });
}

// Address comes before value. Swapped arguments would still compile, and the 16-bit value would be
// cut to 8 bits.
uint32_t TavoVenor21WriteMem(int32_t axis, uint8_t address, uint16_t value)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor21WriteMem(c, channel, address, value);
    });
}

uint32_t TavoVenor21ReadMem(int32_t axis, uint8_t address, uint16_t *value)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor21ReadMem(c, channel, address, value);
    });
}

uint32_t TavoVenor21ResetEncoder(int32_t axis)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor21ResetEncoder(c, channel);
    });
}

// The high half comes first. Both pointers have the same type, so the compiler does not notice a
// swap.
uint32_t TavoVenor21ReadTestValue(int32_t axis, uint32_t *testValueHigh, uint32_t *testValueLow)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor21ReadTestValue(c, channel, testValueHigh, testValueLow);
    });
}

uint32_t TavoVenor21WriteTestCommand(int32_t axis, uint8_t testCommand)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor21WriteTestCommand(c, channel, testCommand);
    });
}

uint32_t TavoVenor22GetPosition(int32_t axis, uint16_t *status, int64_t *position, uint16_t *info1,
                                uint16_t *info2)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor22GetPosition(c, channel, status, position, info1, info2);
    });
}

// memRange comes before blockAddress, and both are uint8_t, so a swapped pair compiles and sends
// the wrong selection.
uint32_t TavoVenor22SelectMemRange(int32_t axis, uint16_t *status, int64_t *position,
                                   uint16_t *info1, uint16_t *info2, uint8_t memRange,
                                   uint8_t blockAddress)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor22SelectMemRange(c, channel, status, position, info1, info2, memRange,
                                             blockAddress);
    });
}

uint32_t TavoVenor22WriteMem(int32_t axis, uint16_t *status, int64_t *position, uint16_t *info1,
                             uint16_t *info2, uint8_t address, uint16_t value)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor22WriteMem(c, channel, status, position, info1, info2, address, value);
    });
}

// Unlike the 2.1 read, this one has no separate value pointer: whatever the command delivers comes
// back through status, position, info1 and info2.
uint32_t TavoVenor22ReadMem(int32_t axis, uint16_t *status, int64_t *position, uint16_t *info1,
                            uint16_t *info2, uint8_t address)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor22ReadMem(c, channel, status, position, info1, info2, address);
    });
}

uint32_t TavoVenor22ErrorReset(int32_t axis, uint16_t *status, int64_t *position, uint16_t *info1,
                               uint16_t *info2)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor22ErrorReset(c, channel, status, position, info1, info2);
    });
}

// The test command is the last argument, after the four outputs, whereas the 2.1 form takes it
// right after the axis.
uint32_t TavoVenor22WriteTestCommand(int32_t axis, uint16_t *status, int64_t *position,
                                     uint16_t *info1, uint16_t *info2, uint8_t testCommand)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_Venor22WriteTestCommand(c, channel, status, position, info1, info2,
                                               testCommand);
    });
}

// One call fills two status and position pairs, absolute first and incremental second. The pairs
// have identical types, so keep this order when passing them on.
uint32_t TavoReadVenorIncrPos(int32_t axis, uint16_t *statusAbs, int64_t *positionAbs,
                              uint16_t *statusIncr, int64_t *positionIncr)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t channel) {
        return TavoCmd_ReadVenorIncrPos(c, channel, statusAbs, positionAbs, statusIncr,
                                        positionIncr);
    });
}
