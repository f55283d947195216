// Command wrappers of the packaged table transfers. A read is one request
// answered by up to 170 reply frames ("packages") of up to 1400 data bytes,
// joined by package number; a write sends one request per package and waits
// for the device's acknowledgement of each.
#pragma once

#include "connection_record.h"

#include <cstdint>

// Reads: *length receives the joined length T = 1400 x packages (or the
// payload length of the last package received when the read ends early).
// The T bytes are copied when size > T; otherwise the first size - 1 bytes
// and a zero are (nothing for size <= 0) and the result is
// Tavo_BufferTooSmall. Tavo_NoData when the device has none; the per-axis
// reads give Tavo_InvChannel for an axis the device does not have.
// Packages that do not fit the layout end the read with Tavo_InvalidResponse.
uint32_t TavoCmd_Get_SPC_Value(Connection &conn, uint8_t *buffer, int32_t size, int32_t *length);
uint32_t TavoCmd_Get_MeasSerie_Value(Connection &conn, int32_t axis, uint8_t *buffer, int32_t size,
                                     int32_t *length);
uint32_t TavoCmd_Get_ParameterList(Connection &conn, uint8_t *buffer, int32_t size,
                                   int32_t *length);
uint32_t TavoCmd_Get_ErrorCompTable(Connection &conn, int32_t axis, uint8_t *buffer, int32_t size,
                                    int32_t *length);

// The longest list a write sends: its bytes and one per package come to at
// most 12000. A longer list is refused whole rather than sent in part.
inline constexpr uint32_t Tavo_MaxPackagedList = 11991;

// The length of the list to write: up to and including the first "#" after
// byte 0, else the whole given length.
uint32_t Tavo_PackagedListLength(const uint8_t *list, uint32_t length);
// Tavo_ParamInvalid for a list longer than Tavo_MaxPackagedList, else 0.
uint32_t Tavo_CheckPackagedList(const uint8_t *list, uint32_t length);

// Writes: Tavo_InvParamList / Tavo_InvCmpTable when the device refuses a
// package (the packages after it are not sent), Tavo_ParamInvalid for a
// list that is too long (nothing is sent).
uint32_t TavoCmd_Set_ParameterList(Connection &conn, const uint8_t *list, uint32_t length);
uint32_t TavoCmd_Set_ErrorCompTable(Connection &conn, const uint8_t *table, uint32_t length);
