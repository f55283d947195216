// Command wrappers of the Venor serial encoders (interface versions 2.1 and
// 2.2). Every mode command runs one Venor transfer on an axis channel
// (0..2) through VenorModeCmd; TavoCmd_ReadVenorIncrPos reads the absolute
// and the incremental position of a channel with GetIncrAndAbsPos.
//
// A reply of exactly 4 payload bytes is the device's status (a result code
// or 0): it is returned as it stands and no output is written. Any other
// reply is the data; a field beyond its end gives Tavo_IllegalParameter,
// and the outputs are written only when every field was read.
#pragma once

#include "connection_record.h"

#include <cstdint>

uint32_t TavoCmd_Venor21GetPosition(Connection &conn, int32_t channel, uint16_t *status,
                                    int64_t *position);
uint32_t TavoCmd_Venor21SelectMemRange(Connection &conn, int32_t channel, uint8_t memRange);
uint32_t TavoCmd_Venor21WriteMem(Connection &conn, int32_t channel, uint8_t address,
                                 uint16_t value);
uint32_t TavoCmd_Venor21ReadMem(Connection &conn, int32_t channel, uint8_t address,
                                uint16_t *value);
uint32_t TavoCmd_Venor21ResetEncoder(Connection &conn, int32_t channel);
uint32_t TavoCmd_Venor21ReadTestValue(Connection &conn, int32_t channel, uint32_t *testValueHigh,
                                      uint32_t *testValueLow);
uint32_t TavoCmd_Venor21WriteTestCommand(Connection &conn, int32_t channel, uint8_t testCommand);

// Every 2.2 mode command answers with the same position block: the status
// word, the position and the two additional-information words, info[0]
// their status and info[1] their value.
uint32_t TavoCmd_Venor22GetPosition(Connection &conn, int32_t channel, uint16_t *status,
                                    int64_t *position, uint16_t *info1, uint16_t *info2);
uint32_t TavoCmd_Venor22SelectMemRange(Connection &conn, int32_t channel, uint16_t *status,
                                       int64_t *position, uint16_t *info1, uint16_t *info2,
                                       uint8_t memRange, uint8_t blockAddress);
uint32_t TavoCmd_Venor22WriteMem(Connection &conn, int32_t channel, uint16_t *status,
                                 int64_t *position, uint16_t *info1, uint16_t *info2,
                                 uint8_t address, uint16_t value);
uint32_t TavoCmd_Venor22ReadMem(Connection &conn, int32_t channel, uint16_t *status,
                                int64_t *position, uint16_t *info1, uint16_t *info2,
                                uint8_t address);
uint32_t TavoCmd_Venor22ErrorReset(Connection &conn, int32_t channel, uint16_t *status,
                                   int64_t *position, uint16_t *info1, uint16_t *info2);
uint32_t TavoCmd_Venor22WriteTestCommand(Connection &conn, int32_t channel, uint16_t *status,
                                         int64_t *position, uint16_t *info1, uint16_t *info2,
                                         uint8_t testCommand);

uint32_t TavoCmd_ReadVenorIncrPos(Connection &conn, int32_t channel, uint16_t *statusAbs,
                                  int64_t *positionAbs, uint16_t *statusIncr,
                                  int64_t *positionIncr);
