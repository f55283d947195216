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

// A stop wakes the wait through ReceiverWake; the time-out only bounds how
// long a stop request set without a wake-up could go unnoticed.
constexpr int32_t kWaitTimeoutMs = 250;

// A stream whose datagrams come more often than once in kBusyGapUs on
// average costs more in wake-ups than in datagrams: after a pass of such a
// stream that emptied the socket with at most kGatherMost datagrams, the
// receiver lets the next ones gather for kGatherUs before it waits again
// (at 100 kHz about ten per wake-up instead of one). Streams faster than
// one datagram in kFloodGapUs (125 kHz), and bursts, bring several
// datagrams to each wake-up by themselves and are drained without pauses,
// so that a pause never stands between a burst and the socket's buffer
// (about 300 datagrams). Slower streams (a device at 10 kHz) wake the
// receiver for each datagram as before.
constexpr int64_t kBusyGapUs = 50;
constexpr int64_t kFloodGapUs = 8;
constexpr int32_t kGatherUs = 100;
constexpr int32_t kGatherMost = 16;

// The shortest time between two wake-ups of waiting readers.
constexpr int64_t kReaderWakeGapUs = 1000;

struct CallbackCopy {
    TavoDataCallback Callback;
    void *Context;
    int32_t Threshold;
};

// What one pass did.
struct PassResult {
    int32_t Seen = 0;           // entries in the FIFO after its last insert, 0 if none stored
    int32_t Taken = 0;          // datagrams handled
    bool SocketEmptied = false; // it ended because the socket had nothing more
    bool WakeReaders = false;   // it stored entries while readers waited for some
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

// Moves the datagrams of the wake-up's batch and every other waiting one
// into the FIFO under one hold of FifoLock; returns false when a stop
// request was seen. A pass that has filled the FIFO (and stored a batch's worth) ends
// there, with the rest left for the next pass: a reader waiting for the lock
// gets it then and takes entries that would otherwise be pushed out, where
// a stream that never lets the socket run empty would keep the lock, and
// the reader out, for as long as it lasts. A reader that does not read loses
// the oldest entries as before.
bool Drain(Connection &conn, Batch &batch, PassResult *pass)
{
    TavoLockGuard guard(conn.FifoLock);
    const TavoSocket socket = conn.Link.UdpSocket;
    // The socket had nothing more waiting at the last receive of this pass:
    // the wait's receive counts when it found it so.
    bool socketEmpty = batch.Emptied;
    int32_t stored = 0;
    const int32_t holds = conn.Fifo.Capacity / conn.Fifo.ElementSize - 1; // one slot stays free
    for (;;) {
        if (!batch.Pending()) {
            pass->SocketEmptied = socketEmpty;
            if (socketEmpty)
                break;
            batch.Taken(Tavo_ReceiveUDPBatch(socket, &batch.Data[0][0], kDatagramBuffer, kBatchSize,
                                             batch.Info));
            socketEmpty = batch.Emptied;
            pass->SocketEmptied = batch.Count == 0;
            if (batch.Count == 0)
                break;
        }
        const int32_t index = batch.Next++;
        ++pass->Taken;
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
        if (d.Sender != conn.DeviceAddress)
            continue;
        int32_t count = 0;
        // A datagram of another length is refused by the FIFO, and so dropped.
        if (Tavo_InsertFIFO(&conn.Fifo, batch.Data[index], d.Received, &count) == 0) {
            pass->Seen = count;
            if (++stored >= kBatchSize && count == holds)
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
    int64_t lastWake = Tavo_MonotonicMicroseconds();
    int64_t meanGapNs = int64_t{1000} * 1000000;
    int64_t lastSignal = lastWake - kReaderWakeGapUs;
    while (!conn.StopRequest.load()) {
        // The wake-up's receive takes the first batch without FifoLock, so a
        // reader holding it delays no datagram in the wait. Datagrams left
        // from the last batch are waiting as surely as those on the socket.
        if (!batch.Pending()) {
            batch.Taken(Tavo_WaitReceiveUDPBatch(conn.Link.UdpSocket, &conn.ReceiverWake,
                                                 &batch.Data[0][0], kDatagramBuffer, kBatchSize,
                                                 batch.Info));
            if (batch.Count == 0)
                continue;
        } else {
            // Left over: the socket may hold more behind them.
            batch.Emptied = false;
        }
        const int64_t wake = Tavo_MonotonicMicroseconds();
        PassResult pass;
        if (!Drain(conn, batch, &pass))
            break;
        // A waiting reader looks at the FIFO once a millisecond in any case:
        // a wake-up at most as often keeps a steady stream from costing one
        // per pass, and the first datagrams after a quiet spell are read at
        // once.
        if (pass.WakeReaders && wake - lastSignal >= kReaderWakeGapUs) {
            Tavo_SignalCondition(&conn.FifoFilled);
            lastSignal = wake;
        }
        const CallbackCopy &copy = pass.Copy;
        if (copy.Callback != nullptr && pass.Seen >= copy.Threshold)
            copy.Callback(conn.OwnHandle, pass.Seen, copy.Context);
        // The mean gap between datagrams over the last passes or so, in
        // nanoseconds, so that the steps of one eighth do not stall in the
        // rounding while the mean is a few microseconds.
        if (pass.Taken > 0)
            meanGapNs += ((wake - lastWake) * 1000 / pass.Taken - meanGapNs) / 8;
        lastWake = wake;
        if (pass.SocketEmptied && pass.Taken <= kGatherMost && meanGapNs < kBusyGapUs * 1000 &&
            meanGapNs >= kFloodGapUs * 1000 && !conn.StopRequest.load())
            Tavo_PauseMicroseconds(kGatherUs);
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
