// Command wrappers of the device's front panel: one key press, one mode
// command, the LCD record. Key and mode codes are the device's; they are
// passed through unchanged.
#pragma once

#include "connection_record.h"

#include <cstdint>

// TavoKeyCmd with the low byte of key: 0, an error, or the device's Status.
uint32_t TavoCmd_TavoKeyCmd(Connection &conn, uint32_t key);
// TavoModeCmd with the low byte of cmd: 0, an error, or the device's Status.
uint32_t TavoCmd_TavoModeCmd(Connection &conn, uint32_t cmd);
// The LCD record: *replyLength receives the number of bytes the device sent
// (0 when the exchange failed); the first min(length, capacity) of them are
// copied, and a cut record ends with a zero at buffer[capacity - 1].
uint32_t TavoCmd_Get_LCD_Data(Connection &conn, uint8_t *buffer, uint32_t capacity,
                              int32_t *replyLength);
