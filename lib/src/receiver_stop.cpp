#include "receiver_stop.h"

#include "fifo.h"
#include "platform.h"
#include "receiver.h"

uint32_t Tavo_StopReceiver(Connection &conn)
{
    // Another thread is already stopping it and has let go of CommandLock
    // while it joins the thread: wait for that stop instead of joining the
    // thread a second time.
    while (conn.StopRequest) {
        Tavo_ReleaseThreadLock(&conn.CommandLock);
        Tavo_Sleep(1);
        Tavo_AcquireThreadLock(&conn.CommandLock);
    }
    if (!conn.SoftRTActive)
        return 0;
    // The receiver reads the flag without a lock; the wake-up ends its wait
    // for datagrams at once.
    conn.StopRequest = 1;
    Tavo_WakeReceiver(conn);
    Tavo_ReleaseThreadLock(&conn.CommandLock);
    Tavo_WaitThread(conn.Thread);
    Tavo_AcquireThreadLock(&conn.CommandLock);
    conn.StopRequest = 0;
    conn.SoftRTActive = 0;
    Tavo_DropFifo(conn);
    return 0;
}

void Tavo_DropFifo(Connection &conn)
{
    TavoLockGuard guard(conn.FifoLock);
    // An all-zero record (no FIFO) stays as it is.
    Tavo_DestroyFIFO(&conn.Fifo);
}
