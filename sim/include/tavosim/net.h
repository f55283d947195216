// Loopback addresses and IPv4 helpers for test devices.
#pragma once

#include <cstdint>
#include <string>

namespace tavosim {

// A 127.x.y.z address that no other process and no earlier call of this
// process gets: x.y come from the process id, z from a per-process counter.
// The address is never 127.0.0.1. Servers that find the address taken move
// on to the next one and report the address they really bound.
std::string UniqueLoopbackAddress();

// The address following `address` in the same scheme (z + 1, wrapping into
// y and x); used by servers whose bind failed with EADDRINUSE.
std::string NextLoopbackAddress(const std::string &address);

// Dotted IPv4 text to a number in host order, first octet in the most
// significant byte. Throws std::invalid_argument for anything else.
uint32_t ParseIPv4(const std::string &text);

// The reverse of ParseIPv4.
std::string FormatIPv4(uint32_t hostOrder);

} // namespace tavosim
