// Command wrappers of the digital ports and of the encoder supply of an axis.
// Ports and axes are given by index (0..3, 0..2); Channel carries index + 1.
#pragma once

#include "connection_record.h"

#include <cstdint>

// The device's own mode value (1 or 2) is sent as given.
uint32_t TavoCmd_InitInput(Connection &conn, int32_t port, uint32_t deviceMode,
                           uint32_t termination);
uint32_t TavoCmd_InitOutput(Connection &conn, int32_t port, uint32_t deviceMode, uint32_t enable);
uint32_t TavoCmd_WriteIO(Connection &conn, int32_t port, uint32_t level);

// One port's bits of the level replies, each 0 or 1, in the same order for
// both directions: mode, level, and the third property (termination of an
// input, enable of an output).
uint32_t TavoCmd_ReadInputLevel(Connection &conn, int32_t port, int32_t *mode, int32_t *level,
                                int32_t *termination);
uint32_t TavoCmd_ReadOutputLevel(Connection &conn, int32_t port, int32_t *mode, int32_t *level,
                                 int32_t *enable);

uint32_t TavoCmd_SetPowerSupply(Connection &conn, int32_t axis, uint32_t supply);
// The supply of the axis's input: *active and *error, each 0 or 1.
uint32_t TavoCmd_GetPowerSupplyStatus(Connection &conn, int32_t axis, int32_t *active,
                                      int32_t *error);
