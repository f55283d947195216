// The soft-realtime receiver: one thread per connection in soft-realtime
// mode that moves the device's datagrams from the UDP socket into the FIFO
// and calls the data callback.
#pragma once

#include "connection_record.h"

#include <cstdint>

// The thread's entry function; its argument is the Connection. It runs
// until StopRequest is set, takes only FifoLock and calls the callback with
// no lock held. On its way out it frees ReceiverWake.
void Tavo_SoftRealtimeHandlerUDP(void *argument);

// Starts the thread on the open UDP socket of the connection: sets
// StopRequest and SoftRTActive to 0, opens ReceiverWake and starts the
// thread. Called with CommandLock held; SoftRTActive is left to the caller.
// Tavo_OutOfMemory or Tavo_CantStartThread when no thread could be started.
uint32_t Tavo_StartReceiver(Connection &conn);

// Wakes the receiver thread out of its wait so that it sees a StopRequest
// set just before at once. Called with CommandLock held (it takes FifoLock);
// does nothing when the thread has already gone.
void Tavo_WakeReceiver(Connection &conn);
