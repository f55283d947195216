#include "receiver.h"

#include "fifo.h"
#include "platform.h"
#include "tavolink.h"

namespace {

// Every datagram is read into a buffer of this size; the device's samples
// are 50 bytes, a longer datagram is cut and then refused by the FIFO.
constexpr uint32_t kDatagramBuffer = 256;

// A stop wakes the wait through ReceiverWake; the time-out only bounds how
// long a stop request set without a wake-up could go unnoticed.
constexpr int32_t kWaitTimeoutUs = 50000;

struct CallbackCopy {
    TavoDataCallback Callback;
    void *Context;
    int32_t Threshold;
};

// Moves every waiting datagram into the FIFO; returns false when a stop
// request was seen. `seen` receives the number of entries in the FIFO after
// the last insert of this pass (0 when nothing was stored).
bool Drain(Connection &conn, uint8_t *buffer, int32_t *seen, CallbackCopy *copy)
{
    TavoLockGuard guard(conn.FifoLock);
    const TavoSocket socket = conn.Link.UdpSocket;
    int32_t waiting = 0;
    int32_t received = 0;
    uint32_t sender = 0;
    for (;;) {
        const int got =
            Tavo_ReceiveUDP(socket, buffer, kDatagramBuffer, &waiting, &received, &sender);
        if (waiting > conn.UdpMaxBytes)
            conn.UdpMaxBytes = waiting;
        if (!got)
            break;
        if (conn.StopRequest.load())
            return false;
        if (sender != conn.DeviceAddress)
            continue;
        int32_t count = 0;
        // A datagram of another length is refused by the FIFO, and so dropped.
        if (Tavo_InsertFIFO(&conn.Fifo, buffer, received, &count) == 0)
            *seen = count;
    }
    *copy = CallbackCopy{conn.DataCallback, conn.CallbackContext, conn.CallbackThreshold};
    return true;
}

} // namespace

void Tavo_SoftRealtimeHandlerUDP(void *argument)
{
    Connection &conn = *static_cast<Connection *>(argument);
    uint8_t buffer[kDatagramBuffer];
    while (!conn.StopRequest.load()) {
        int32_t seen = 0;
        if (Tavo_WaitForUDPDataOrWake(conn.Link.UdpSocket, &conn.ReceiverWake, kWaitTimeoutUs) != 1)
            continue;
        CallbackCopy copy{};
        if (!Drain(conn, buffer, &seen, &copy))
            break;
        if (copy.Callback != nullptr && seen >= copy.Threshold)
            copy.Callback(conn.OwnHandle, seen, copy.Context);
    }
    TavoLockGuard guard(conn.FifoLock);
    Tavo_FreeWakeEvent(&conn.ReceiverWake);
}

uint32_t Tavo_StartReceiver(Connection &conn)
{
    conn.StopRequest = 0;
    conn.SoftRTActive = 0;
    {
        TavoLockGuard guard(conn.FifoLock);
        if (Tavo_CreateWakeEvent(&conn.ReceiverWake) != 0)
            return Tavo_CantStartThread;
    }
    const uint32_t r = Tavo_StartThread(Tavo_SoftRealtimeHandlerUDP, &conn, &conn.Thread);
    if (r != 0) {
        TavoLockGuard guard(conn.FifoLock);
        Tavo_FreeWakeEvent(&conn.ReceiverWake);
    }
    return r;
}

void Tavo_WakeReceiver(Connection &conn)
{
    TavoLockGuard guard(conn.FifoLock);
    Tavo_SignalWakeEvent(&conn.ReceiverWake);
}
