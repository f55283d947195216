// Stopping the soft-realtime receiver thread of a connection.
#pragma once

#include "connection_record.h"

#include <cstdint>

// Ends the receiver thread and destroys the FIFO. Called with CommandLock
// held and SoftRTActive 1; returns with CommandLock held again. The lock is
// released while the thread is joined, so that a data callback that is
// running and sends commands on this connection can finish. The UDP socket
// stays open: each caller closes it at its own point.
uint32_t Tavo_StopReceiver(Connection &conn);

// Destroys the connection's FIFO under FifoLock, if one exists: the one
// teardown of the FIFO for the stop sequence, a failed switch-on and the
// freeing of the connection.
void Tavo_DropFifo(Connection &conn);
