// Command wrappers of the device's own network settings and identity. The
// setting commands map the device's status byte to a result code
// themselves.
#pragma once

#include "connection_record.h"

#include <cstdint>

// The size of the buffer that takes the reply of GetSerialNumber.
inline constexpr uint32_t Tavo_SerialsSize = 1024;

uint32_t TavoCmd_SetCustomNetwork(Connection &conn, uint32_t ip, uint32_t netmask, uint32_t gateway,
                                  uint32_t dhcpFlag);
uint32_t TavoCmd_SetDHCPTimeout(Connection &conn, uint32_t timeout);
// dhcpFlag as the device sent it: 0 fixed, 1 DHCP, 255 no custom settings.
uint32_t TavoCmd_GetCustomNetwork(Connection &conn, uint32_t *ip, uint32_t *netmask,
                                  uint32_t *gateway, uint32_t *dhcpFlag);

// Copies the host name into buffer (size > 0), cut and terminated to size;
// Tavo_CantRdHostname when the device gave no name.
uint32_t TavoCmd_GetHostname(Connection &conn, char *buffer, uint32_t size);
// Sends at most the first 9 bytes of name in the 32-byte Hostname field.
uint32_t TavoCmd_SetHostname(Connection &conn, const char *name);
uint32_t TavoCmd_SetDefaultHostname(Connection &conn);

// Copies the reply (the ident number and the serial number, each
// zero-terminated) into serials (size >= 2), zero-fills the rest and sets
// the last two bytes to 0, so that both strings end inside the buffer.
uint32_t TavoCmd_GetSerialNumber(Connection &conn, char *serials, uint32_t size);
uint32_t TavoCmd_GetMAC(Connection &conn, uint8_t *mac);
uint32_t TavoCmd_GetBootMode(Connection &conn, uint32_t *mode);
uint32_t TavoCmd_GetUpdateError(Connection &conn, uint32_t *state);
