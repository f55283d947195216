// Command wrappers of the connection as a whole: version queries, link test,
// reset, identification, the master role and the soft-realtime switch.
#pragma once

#include <cstdint>

struct Connection;

uint32_t TavoCmd_GetInterfaceVersion(Connection &conn, uint32_t *version);
uint32_t TavoCmd_GetVersion(Connection &conn, uint32_t mode, uint32_t *firmware);
uint32_t TavoCmd_Reset(Connection &conn);
uint32_t TavoCmd_Identify(Connection &conn, uint32_t mode);
uint32_t TavoCmd_RequestMaster(Connection &conn);
uint32_t TavoCmd_ReleaseMaster(Connection &conn);
uint32_t TavoCmd_CloseLink(Connection &conn);
uint32_t TavoCmd_EnableDisableKill(Connection &conn, uint32_t flag);
uint32_t TavoCmd_EnDisSoftRT(Connection &conn, uint32_t active);

// Sends `length` bytes of test data and copies at most `capacity` bytes of
// the echo into `echo`; *echoed receives the number of bytes the device
// sent back (0 when the exchange failed).
uint32_t TavoCmd_TestConnection(Connection &conn, const uint8_t *data, int32_t length,
                                uint8_t *echo, int32_t capacity, int32_t *echoed);
