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
    Tavo_DropFifo(conn);
    return 0;
}

void Tavo_DropFifo(Connection &conn)
{
    TavoLockGuard guard(conn.FifoLock);
    // An all-zero record (no FIFO) stays as it is.
    Tavo_DestroyFIFO(&conn.Fifo);
}
