// Command wrappers of the axis family: input configuration, counter, position,
// channel data, and the clearing of error and reference-latch states.
#pragma once

#include "connection_record.h"

#include <cstdint>

// The complete channel data of one axis as the device reports it.
struct EncoderChannelData {
    uint32_t TriggerCounter;
    uint32_t Status;
    int64_t Position;
    uint32_t Timestamp;
    int64_t ReferencePosition1;
    int64_t ReferencePosition2;
    int64_t DistanceCodedReferencePosition;
    uint32_t AnalogueEncoderSignalA;
    uint32_t AnalogueEncoderSignalB;
};

// InputConfig: the 24 flag bits and the three values of an input configuration.
uint32_t TavoCmd_InitAxis(Connection &conn, int32_t axis, uint32_t flags, uint32_t value1,
                          uint32_t value2, uint32_t value3);
uint32_t TavoCmd_ClearCounter(Connection &conn, int32_t axis);
// A reply that is a Status alone gives that Status and leaves the outputs
// unwritten.
uint32_t TavoCmd_GetPosition(Connection &conn, int32_t axis, uint16_t *statusWord,
                             int64_t *position);
uint32_t TavoCmd_GetEncoderData(Connection &conn, int32_t axis, EncoderChannelData *data);

// The clear family: one request shape {Channel, Mask}, the reply's 32-bit
// Status as the result.
uint32_t TavoCmd_ClearVenorEncoderErrors(Connection &conn, int32_t axis, uint32_t mask);
uint32_t TavoCmd_ClearIncrementalEncoderErrors(Connection &conn, int32_t axis, uint32_t mask);
uint32_t TavoCmd_ClearRefLatchStatus(Connection &conn, int32_t axis, uint32_t mask);

// Clears encoder errors on either kind of input: a serial input first, and
// when the device answers that the channel has none, as an incremental one.
uint32_t TavoCmd_ClearEncoderErrors(Connection &conn, int32_t axis, uint32_t mask);
