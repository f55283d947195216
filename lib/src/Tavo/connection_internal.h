// What opening, closing and resetting a connection share.
#pragma once

#include "connection_record.h"
#include "platform.h"

#include <cstdint>

// The shortest send and receive time-out a connection accepts, in ms.
inline constexpr int32_t Tavo_MinimumTimeout = 100;

// Closes the socket of a socket field if it is open and marks the field not
// open, so that no socket is closed twice or used after closing.
void Tavo_CloseSocketField(TavoSocket &socket);
