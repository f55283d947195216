// Reading the soft-realtime FIFO, its administration and the data callback.
// These functions take FifoLock, not CommandLock, so that reading runs
// alongside commands.
#include "datafields.h"
#include "exported.h"
#include "fifo.h"
#include "tavolink.h"

namespace {

constexpr uint32_t kMinFifoSize = 2000;

// How long a reader keeps trying for FifoLock before it sleeps: longer than
// the receiver takes for a batch of datagrams, after which it lets a
// wanting reader in.
constexpr int32_t kReaderSpinUs = 200;

// Waits until the FIFO holds entries: a look under FifoLock at least once a
// millisecond, and at once when the receiver has stored entries (it
// signals FifoFilled only while readers wait). Returns false on time-out;
// otherwise FifoLock is held and `count` is the number.
bool WaitForEntries(Connection &conn, const TavoTimeStamp &start, int32_t timeoutMs, int32_t *count)
{
    // A reader that sleeps for the lock would keep the receiver out from
    // the moment the lock is handed to it until it has been woken and has
    // read, on a busy machine longer than the socket holds the stream.
    conn.FifoReadersWanting.fetch_add(1, std::memory_order_relaxed);
    Tavo_AcquireThreadLockSpinning(&conn.FifoLock, kReaderSpinUs);
    conn.FifoReadersWanting.fetch_sub(1, std::memory_order_relaxed);
    for (;;) {
        *count = Tavo_GetFIFONumElements(&conn.Fifo);
        if (*count > 0)
            return true;
        // A close of the connection ends the wait.
        if (conn.Closed || timeoutMs == 0 ||
            (timeoutMs > 0 && Tavo_TimeElapsed(&start) > timeoutMs)) {
            Tavo_ReleaseThreadLock(&conn.FifoLock);
            return false;
        }
        ++conn.FifoWaiters;
        Tavo_WaitCondition(&conn.FifoFilled, &conn.FifoLock, 1);
        --conn.FifoWaiters;
    }
}

// Moves up to maxEntries entries out of the FIFO with `take`, a run at a
// time: take(conn, i, want, &taken) moves at most `want` entries to
// position i on and returns 0, or an error; `taken` counts the entries it
// delivered either way.
template <class Take>
uint32_t ReadEntries(int32_t handle, uint32_t maxEntries, uint32_t *entries, int32_t timeoutMs,
                     Take &&take)
{
    *entries = 0;
    TavoTimeStamp start;
    Tavo_GetStartTime(&start);
    ConnectionUse use;
    if (uint32_t r = Tavo_UseConnection(handle, use))
        return r;
    Connection *conn = use.Get();
    int32_t count = 0;
    if (!WaitForEntries(*conn, start, timeoutMs, &count))
        return conn->Closed ? Tavo_InvalidHandle : 0;
    const uint32_t n =
        static_cast<uint32_t>(count) < maxEntries ? static_cast<uint32_t>(count) : maxEntries;
    uint32_t result = 0;
    uint32_t i = 0;
    while (i < n) {
        int32_t taken = 0;
        result = take(*conn, i, static_cast<int32_t>(n - i), &taken);
        i += static_cast<uint32_t>(taken);
        if (result != 0 || taken == 0)
            break;
    }
    Tavo_ReleaseThreadLock(&conn->FifoLock);
    *entries = i;
    return result;
}

// The functions of the FIFO's state: work(Connection &) under FifoLock.
template <class Work>
uint32_t FifoCall(int32_t handle, Work &&work)
{
    ConnectionUse use;
    if (uint32_t r = Tavo_UseConnection(handle, use))
        return r;
    Connection *conn = use.Get();
    TavoLockGuard guard(conn->FifoLock);
    work(*conn);
    return 0;
}

} // namespace

uint32_t TavoReadFIFOData(int32_t handle, void *buffer, uint32_t maxEntries, uint32_t *entries,
                          int32_t timeoutMs)
{
    auto *out = static_cast<uint8_t *>(buffer);
    // Converted straight out of the FIFO's buffer, each run of entries that
    // lie side by side in one pass. After a loss the entry stays in the
    // FIFO and is read by the next call.
    const auto take = [&](Connection &c, uint32_t i, int32_t want, int32_t *taken) -> uint32_t {
        const uint8_t *raw = nullptr;
        if (uint32_t r = Tavo_GetRunPtrFIFO(&c.Fifo, want, &raw, taken))
            return r;
        const size_t offset = static_cast<size_t>(i) * c.Layout.ConvertedEntrySize;
        Tavo_ConvertPositionRun(&c, raw, *taken, out + offset);
        Tavo_RemoveElementsFIFO(&c.Fifo, *taken);
        return 0;
    };
    return ReadEntries(handle, maxEntries, entries, timeoutMs, take);
}

uint32_t TavoReadFIFODataRaw(int32_t handle, void *buffer, uint32_t maxEntries, uint32_t *entries,
                             int32_t timeoutMs)
{
    auto *out = static_cast<uint8_t *>(buffer);
    // The entry that reports a loss has been copied and removed all the
    // same: it counts among the entries handed out.
    const auto take = [&](Connection &c, uint32_t i, int32_t want, int32_t *taken) {
        const int32_t size = c.Layout.RawEntrySize;
        return Tavo_RetrieveElementsFIFO(&c.Fifo, out + static_cast<size_t>(i) * size, size, want,
                                         taken);
    };
    return ReadEntries(handle, maxEntries, entries, timeoutMs, take);
}

uint32_t TavoFIFOEntryCount(int32_t handle, int32_t *count)
{
    *count = 0;
    return FifoCall(handle, [&](Connection &c) {
        *count = c.SoftRTActive ? Tavo_GetFIFONumElements(&c.Fifo) : 0;
    });
}

uint32_t TavoClearFIFO(int32_t handle)
{
    return FifoCall(handle, [](Connection &c) {
        if (c.SoftRTActive)
            Tavo_ClearFIFO(&c.Fifo);
    });
}

// FifoSize is written under both locks, so either lock suffices to read it.
uint32_t TavoGetFIFOSize(int32_t handle, uint32_t *size)
{
    *size = 0;
    return FifoCall(handle, [&](Connection &c) {
        int32_t capacity = c.FifoSize;
        if (c.SoftRTActive)
            Tavo_GetFIFOSize(&c.Fifo, &capacity);
        *size = static_cast<uint32_t>(capacity);
    });
}

// Takes effect at the next switch-on, so it is refused while the mode is
// on; CommandLock keeps it apart from a mode switch.
uint32_t TavoSetFIFOSize(int32_t handle, uint32_t size)
{
    return Tavo_ConnectionCall(handle, [&](Connection &c) -> uint32_t {
        if (c.SoftRTActive)
            return Tavo_SoftRTEn;
        TavoLockGuard guard(c.FifoLock);
        c.FifoSize = static_cast<int32_t>(size < kMinFifoSize ? kMinFifoSize : size);
        return 0;
    });
}

uint32_t TavoGetUDPMaxBytes(int32_t handle, int32_t *maxBytes)
{
    *maxBytes = 0;
    return FifoCall(handle, [&](Connection &c) {
        *maxBytes = c.UdpMaxBytes;
        c.UdpMaxBytes = 0;
    });
}

uint32_t TavoSetDataCallback(int32_t handle, void *CallbackContext, uint32_t enable,
                             int32_t threshold, TavoDataCallback callback)
{
    if (enable > 1)
        return Tavo_ParamInvalid;
    return Tavo_ConnectionCall(handle, [&](Connection &c) {
        TavoLockGuard guard(c.FifoLock);
        if (enable == 1) {
            c.CallbackContext = CallbackContext;
            c.DataCallback = callback;
        } else {
            c.DataCallback = nullptr;
        }
        c.CallbackThreshold = threshold == 0 ? 1 : threshold;
        return 0u;
    });
}
