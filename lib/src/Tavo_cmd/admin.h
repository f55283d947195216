// Command wrappers of the device's connection list.
#pragma once

#include "connection_record.h"
#include "tavolink.h"

#include <cstdint>

// The device lists at most eight connections of 13 bytes each.
inline constexpr int32_t Tavo_ConnectionEntryBytes = 13;
inline constexpr int32_t Tavo_MaxListedConnections = 8;

// Reads the device's connections: *number receives how many it listed
// (written only on success), and the first min(count, *number) of them go
// into entries (which may be null when count is 0).
uint32_t TavoCmd_GetConnectionInfo(Connection &conn, ConnectionEntry *entries, uint32_t count,
                                   uint32_t *number);
// Asks the device to close the connection with the given id (its low 8
// bits are sent), with the kill permission switched on around the request.
uint32_t TavoCmd_TerminateConnection(Connection &conn, int32_t id);
