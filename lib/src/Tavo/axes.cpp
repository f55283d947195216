// Axes: input configuration, counter, position, channel data, error clearing.
#include "Tavo_cmd/axes.h"
#include "Tavo_cmd/io.h"
#include "exported.h"
#include "tavolink.h"

namespace {

// The Flags word of InputConfig for the configuration values that go into
// it; every other bit is 0.
uint32_t InputConfigFlags(uint32_t config1, uint32_t config2, uint32_t config3, uint32_t config6,
                          uint32_t config7, uint32_t config8, uint32_t config9)
{
    uint32_t flags = config2 == 0 ? 2u : 1u; // bits 0-1
    flags |= config1 << 8;                   // bits 8-11
    flags |= config7 << 14;
    flags |= config6 << 15;
    flags |= config3 << 16; // bits 16-17
    if (config8 == 0)
        flags |= 1u << 21;
    flags |= config9 << 22;
    return flags;
}

uint32_t ClearVenorErrors(int32_t axis, uint32_t mask)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_ClearVenorEncoderErrors(c, index, mask);
    });
}

} // namespace

uint32_t TavoInitAxis(int32_t axis, uint32_t config1, uint32_t config2, uint32_t config3,
                      uint32_t config4, uint32_t config5, uint32_t config6, uint32_t config7,
                      uint32_t config8, uint32_t config9, uint32_t config10)
{
    if (config1 > 15 || config2 > 1 || config3 > 2 || config6 > 1 || config7 > 1 || config8 > 1 ||
        config9 > 1)
        return Tavo_ParamInvalid;
    const uint32_t flags =
        InputConfigFlags(config1, config2, config3, config6, config7, config8, config9);
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        // An input without a working supply cannot take a configuration.
        int32_t active = 0;
        int32_t error = 0;
        if (uint32_t r = TavoCmd_GetPowerSupplyStatus(c, index, &active, &error))
            return r;
        if (active == 0 || error != 0)
            return 0u;
        if (uint32_t r = TavoCmd_InitAxis(c, index, flags, config4, config5 & 0xFFFFu, config10))
            return r;
        // A new configuration starts without old encoder errors and latches;
        // whether these clears succeed does not change the result.
        TavoCmd_ClearEncoderErrors(c, index, 12);
        TavoCmd_ClearRefLatchStatus(c, index, 7);
        return 0u;
    });
}

uint32_t TavoClearCounter(int32_t axis)
{
    return Tavo_AxisCall(
        axis, [](Connection &c, int32_t index) { return TavoCmd_ClearCounter(c, index); });
}

uint32_t TavoGetPosition(int32_t axis, uint16_t *statusWord, int64_t *position)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_GetPosition(c, index, statusWord, position);
    });
}

uint32_t TavoGetEncoderData(int32_t axis, uint16_t *status, int64_t *position,
                            int64_t *referencePosition1, int64_t *referencePosition2,
                            int64_t *distanceCodedReferencePosition, uint32_t *timestamp,
                            uint32_t *triggerCounter, uint16_t *analogueEncoderSignalA,
                            uint16_t *analogueEncoderSignalB)
{
    EncoderChannelData data{};
    const uint32_t r = Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_GetEncoderData(c, index, &data);
    });
    if (r != 0)
        return r;
    *status = static_cast<uint16_t>(data.Status);
    *position = data.Position;
    *referencePosition1 = data.ReferencePosition1;
    *referencePosition2 = data.ReferencePosition2;
    *distanceCodedReferencePosition = data.DistanceCodedReferencePosition;
    *timestamp = data.Timestamp;
    *triggerCounter = data.TriggerCounter;
    *analogueEncoderSignalA = static_cast<uint16_t>(data.AnalogueEncoderSignalA);
    *analogueEncoderSignalB = static_cast<uint16_t>(data.AnalogueEncoderSignalB);
    return 0;
}

uint32_t TavoIncrPosToDouble(int64_t count, double *value)
{
    // Only counts of 44 signed bits are converted (-2^43 .. 2^43 - 1).
    const int64_t top = count >> 43;
    if (top != 0 && top != -1)
        return Tavo_ParamInvalid;
    *value = static_cast<double>(count) / 4096.0;
    return 0;
}

// Error clearing. Masks of the clear commands: 1 supply error, 2 lost
// trigger, 8 serial encoder message, 12 the encoder errors.

uint32_t TavoClearPowerSupplyError(int32_t axis)
{
    return ClearVenorErrors(axis, 1);
}

uint32_t TavoClearLostTriggerError(int32_t axis)
{
    return ClearVenorErrors(axis, 2);
}

uint32_t TavoClearVenorErrorMsg(int32_t axis)
{
    return ClearVenorErrors(axis, 8);
}

uint32_t TavoClearEncoderErrors(int32_t axis)
{
    return Tavo_AxisCall(axis, [](Connection &c, int32_t index) {
        return TavoCmd_ClearEncoderErrors(c, index, 12);
    });
}
