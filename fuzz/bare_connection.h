// A connection record registered in the handle table like an opened one,
// but without the open handshake: the fuzz targets put its command socket
// on one end of a socket pair and play the device on the other.
#pragma once

#include "connection_record.h"

#include <cstddef>
#include <cstdint>

namespace tavofuzz {

struct BareConnection {
    Connection *Conn;
    int32_t Handle;
    int32_t Axes[3];
    int32_t Ports[8]; // four inputs, then four outputs
};

// The one connection of the process, made at the first call.
BareConnection &TheConnection();

// A fresh socket pair for one input: the connection's command socket is one
// end; `reply` is written to the other end, which is then shut for writing,
// so that the library reads the reply and then an orderly end of stream and
// never waits. Returns the device's end.
int AttachStream(BareConnection &bare, const uint8_t *reply, size_t size);

// Closes both ends (the connection's end only if the library did not).
void DetachStream(BareConnection &bare, int deviceEnd);

// The counter and link state an opened connection starts with.
void ResetLinkState(BareConnection &bare);

} // namespace tavofuzz
