// Command wrapper of the soft-realtime stream's destination.
#pragma once

#include "connection_record.h"

#include <cstdint>

// Tells the device where to send its datagrams: the host-order local
// address and the UDP port. The device's refusals map to
// Tavo_DestIPUnreach, Tavo_BroadcastInv, Tavo_PortNoInv, Tavo_SoftRTEn, and
// any other status to Tavo_InvalidResponse.
uint32_t TavoCmd_SetIPForSoftRT(Connection &conn, uint32_t address, uint32_t port);
