#include "receiver_stop.h"

#include "fifo.h"
#include "platform.h"
#include "receiver.h"

uint32_t Tavo_StopReceiver(Connection &conn)
{
    // The receiver reads the flag without a lock; the wake-up ends its wait
    // for datagrams at once.
    conn.StopRequest = 1;
    Tavo_WakeReceiver(conn);
    Tavo_ReleaseThreadLock(&conn.CommandLock);
    Tavo_WaitThread(conn.Thread);
    Tavo_AcquireThreadLock(&conn.CommandLock);
    conn.StopRequest = 0;
    conn.SoftRTActive = 0;
    TavoLockGuard guard(conn.FifoLock);
    if (conn.Fifo.Buffer != nullptr)
        Tavo_DestroyFIFO(&conn.Fifo);
    return 0;
}
