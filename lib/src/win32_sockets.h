// What the Windows socket files share: the one start of the socket library
// and the conversions between SOCKET and the library's socket field.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform.h"

// Starts Winsock 2.2 the first time it is called in the process and answers
// every call with that first outcome: 0, or Tavo_CantInitWinSock.
uint32_t Tavo_StartWinSock();

// Windows hands out socket handles as small numbers; they fit the library's
// 32-bit socket field.
inline SOCKET Tavo_NativeSocket(TavoSocket socket)
{
    return static_cast<SOCKET>(static_cast<uintptr_t>(static_cast<uint32_t>(socket)));
}

inline TavoSocket Tavo_SocketField(SOCKET socket)
{
    return static_cast<TavoSocket>(static_cast<uint32_t>(socket));
}
