#include "receiver.h"

#include "fifo.h"
#include "platform.h"
#include "tavolink.h"

namespace {

// Every datagram is read into a buffer of this size; the device's samples
// are 50 bytes, a longer datagram is cut and then refused by the FIFO.
constexpr uint32_t kDatagramBuffer = 256;

// Datagrams taken off the socket with one batch receive.
constexpr int32_t kBatchSize = 64;

// A stop wakes the wait through ReceiverWake; the time-out bounds how long
// a stop request, or a datagram, could go unnoticed if the system lost a
// wake-up.
constexpr int32_t kWaitTimeoutMs = 250;

// The shortest time between two wake-ups of waiting readers.
constexpr int64_t kReaderWakeGapUs = 1000;

struct CallbackCopy {
    TavoDataCallback Callback;
    void *Context;
    int32_t Threshold;
};

// What one pass did.
struct PassResult {
    int32_t Seen = 0;         // entries in the FIFO after its last insert, 0 if none stored
    bool WakeReaders = false; // it stored entries while readers waited for some
    CallbackCopy Copy{};
};

// The datagrams of the last batch receive, kept on the receiver thread's
// stack from pass to pass. Those from Next on are still to be handled: an
// empty datagram ends a pass as an empty socket does, and the datagrams
// behind it in its batch open the next pass. Emptied: the receive that
// filled the batch found the socket empty.
struct Batch {
    uint8_t Data[kBatchSize][kDatagramBuffer];
    TavoDatagramInfo Info[kBatchSize];
    int32_t Count = 0;
    int32_t Next = 0;
    bool Emptied = false;

    bool Pending() const { return Next < Count; }
    void Taken(int32_t count)
    {
        Count = count;
        Next = 0;
        Emptied = count < kBatchSize;
    }
};

// A reader waits for FifoLock, or for entries.
bool ReaderWaits(const Connection &conn)
{
    return conn.FifoWaiters > 0 || conn.FifoReadersWanting.load(std::memory_order_relaxed) > 0;
}

// Moves the datagrams of the wake-up's batch and every other waiting one
// into the FIFO under one hold of FifoLock; returns false when a stop
// request was seen. A pass that has stored a batch's worth ends early, with
// the rest left for the next pass, when the FIFO is full or a reader wants
// the lock or waits for entries: the reader gets the lock then, and takes
// entries that would otherwise be pushed out, where a stream that never
// lets the socket run empty would keep the lock, and the reader out, until
// the FIFO is full. The next pass takes its first batch while the reader
// reads. A reader that does not read loses the oldest entries as before.
bool Drain(Connection &conn, Batch &batch, PassResult *pass)
{
    TavoLockGuard guard(conn.FifoLock);
    const TavoSocket socket = conn.Link.UdpSocket;
    const bool askSenders = !conn.Link.UdpSenderFiltered;
    // The socket had nothing more waiting at the last receive of this pass:
    // the wait's receive counts when it found it so.
    bool socketEmpty = batch.Emptied;
    int32_t stored = 0;
    const int32_t holds = conn.Fifo.Capacity / conn.Fifo.ElementSize - 1; // one slot stays free
    for (;;) {
        if (!batch.Pending()) {
            if (socketEmpty)
                break;
            batch.Taken(Tavo_ReceiveUDPBatch(socket, &batch.Data[0][0], kDatagramBuffer, kBatchSize,
                                             batch.Info, askSenders));
            socketEmpty = batch.Emptied;
            if (batch.Count == 0)
                break;
        }
        const int32_t index = batch.Next++;
        const TavoDatagramInfo &d = batch.Info[index];
        // An empty datagram counts as nothing received: the pass ends before
        // it is looked at further (on Windows its backlog would be all the
        // datagrams queued behind it).
        if (d.Received == 0)
            break;
        if (d.Waiting > conn.UdpMaxBytes)
            conn.UdpMaxBytes = d.Waiting;
        if (conn.StopRequest.load())
            return false;
        // Where the system filters senders, others' datagrams never get
        // this far (and so never count as bytes waiting).
        if (askSenders && d.Sender != conn.DeviceAddress)
            continue;
        int32_t count = 0;
        // A datagram of another length is refused by the FIFO, and so dropped.
        if (Tavo_InsertFIFO(&conn.Fifo, batch.Data[index], d.Received, &count) == 0) {
            pass->Seen = count;
            if (++stored >= kBatchSize && (count == holds || ReaderWaits(conn)))
                break;
        }
    }
    // Readers that wait for entries are woken once the lock is free (so
    // that they need not wait for it again); none is woken when none waits.
    pass->WakeReaders = stored > 0 && conn.FifoWaiters > 0;
    pass->Copy = CallbackCopy{conn.DataCallback, conn.CallbackContext, conn.CallbackThreshold};
    return true;
}

} // namespace

void Tavo_SoftRealtimeHandlerUDP(void *argument)
{
    Connection &conn = *static_cast<Connection *>(argument);
    Batch batch;
    int64_t lastSignal = Tavo_MonotonicMicroseconds() - kReaderWakeGapUs;
    while (!conn.StopRequest.load()) {
        // The wake-up's receive takes the first batch without FifoLock, so a
        // reader holding it delays no datagram in the wait. Datagrams left
        // from the last batch are waiting as surely as those on the socket.
        if (!batch.Pending()) {
            batch.Taken(Tavo_WaitReceiveUDPBatch(conn.Link.UdpSocket, &conn.ReceiverWake,
                                                 &batch.Data[0][0], kDatagramBuffer, kBatchSize,
                                                 batch.Info, !conn.Link.UdpSenderFiltered));
            if (batch.Count == 0)
                continue;
        } else {
            // Left over: the socket may hold more behind them.
            batch.Emptied = false;
        }
        PassResult pass;
        if (!Drain(conn, batch, &pass))
            break;
        // A waiting reader looks at the FIFO once a millisecond in any case:
        // a wake-up at most as often keeps a steady stream from costing one
        // per pass, and the first datagrams after a quiet spell are read at
        // once.
        if (pass.WakeReaders) {
            const int64_t now = Tavo_MonotonicMicroseconds();
            if (now - lastSignal >= kReaderWakeGapUs) {
                Tavo_SignalCondition(&conn.FifoFilled);
                lastSignal = now;
            }
        }
        const CallbackCopy &copy = pass.Copy;
        if (copy.Callback != nullptr && pass.Seen >= copy.Threshold)
            copy.Callback(conn.OwnHandle, pass.Seen, copy.Context);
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
        if (Tavo_CreateWakeEvent(&conn.ReceiverWake, conn.Link.UdpSocket, kWaitTimeoutMs) != 0)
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
