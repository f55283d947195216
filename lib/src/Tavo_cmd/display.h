// Command wrappers of the display settings and readouts. The values and
// byte blocks are the device's; they are passed through unchanged.
#pragma once

#include "connection_record.h"

#include <cstdint>

// Readouts of a fixed block: 16 level or status bytes, 24 bytes of the
// displayed position. A shorter reply gives Tavo_IllegalParameter.
uint32_t TavoCmd_GetExtInputs(Connection &conn, uint8_t *levels);
uint32_t TavoCmd_GetExtOutputs(Connection &conn, uint8_t *levels);
uint32_t TavoCmd_GetStatusBar(Connection &conn, uint8_t *levels);
uint32_t TavoCmd_GetStatusIndicator(Connection &conn, uint8_t *levels);
uint32_t TavoCmd_GetDisplayedPosition(Connection &conn, uint8_t *displayedPosition);

// The device's error message, cut and terminated to capacity; nothing is
// written for a capacity of 0. Tavo_NoErrorMessage when none is pending.
uint32_t TavoCmd_GetError(Connection &conn, char *buffer, uint32_t capacity);

uint32_t TavoCmd_GetNumberAxis(Connection &conn, uint32_t *count);
uint32_t TavoCmd_GetDisplayMode(Connection &conn, int32_t *mode);
uint32_t TavoCmd_GetTemperature(Connection &conn, int16_t *status, int64_t *temperature);
uint32_t TavoCmd_GetPositionInfo(Connection &conn, int16_t *status, int64_t *position,
                                 uint8_t *info);

// Per axis. *active is bit `axis` of the device's reference-mode mask; the
// axis information is Tavo_InvChannel for an axis the device does not have.
uint32_t TavoCmd_GetRefMode(Connection &conn, int32_t axis, int32_t *active);
uint32_t TavoCmd_GetAxisInfo(Connection &conn, int32_t axis, int32_t *interfaceType,
                             int32_t *encoderType, int32_t *referenceMarkKind);

// Setters: the low byte of the value is sent; the result is 0, an error or
// the device's non-zero Status.
uint32_t TavoCmd_SetMeasMode(Connection &conn, uint32_t measMode);
uint32_t TavoCmd_SetDatum(Connection &conn, uint32_t datum);
uint32_t TavoCmd_SetLinearUnits(Connection &conn, uint32_t units);
uint32_t TavoCmd_SetAngularUnits(Connection &conn, uint32_t units);
uint32_t TavoCmd_SetMeasDisplay(Connection &conn, uint32_t display);
uint32_t TavoCmd_SetDisplayMode(Connection &conn, uint32_t mode);
uint32_t TavoCmd_SetCompensation(Connection &conn, uint32_t mode);
