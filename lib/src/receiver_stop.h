// Stopping the soft-realtime receiver thread of a connection.
#pragma once

#include "connection.h"

#include <cstdint>

// Ends the receiver thread and destroys the FIFO. Called with CommandLock
// held and SoftRTActive 1; returns with CommandLock held again. The lock is
// released while the thread is joined, so that a data callback that is
// running and sends commands on this connection can finish. The UDP socket
// stays open: each caller closes it at its own point.
uint32_t Tavo_StopReceiver(Connection &conn);
