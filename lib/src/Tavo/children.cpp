// Axis and I/O port handles: child handles of a connection.
#include "exported.h"
#include "tavolink.h"

namespace {

// Reserves up to `wanted` child handles on consecutive records; on failure
// releases the ones this call made and reports Tavo_OutOfMemory.
template <class Ref>
uint32_t ReserveChildren(int32_t parent, Ref *records, uint32_t wanted, HandleKind kind,
                         int32_t *handles, uint32_t *made)
{
    // With wanted 0 the loop is skipped and the call succeeds with *made at 0. On failure *made is
    // not written, so callers set their count to 0 beforehand.
    for (uint32_t i = 0; i < wanted; ++i) {
        if (Tavo_ReserveChildHandle(parent, &handles[i], &records[i], kind) != 0) {
            // Only the handles before i exist: a failure at i = 2 frees handles[0] and handles[1].
            // Their old numbers stay in the caller's array, so the count tells what is valid.
            for (uint32_t k = 0; k < i; ++k)
                Tavo_FreeHandle(handles[k]);
            return Tavo_OutOfMemory;
        }
    }
    *made = wanted;
    return 0;
}

// Keeps a caller's larger length from running past the connection's record array; limit must not
// be negative.
uint32_t AtMost(uint32_t value, int32_t limit)
{
    return value < static_cast<uint32_t>(limit) ? value : static_cast<uint32_t>(limit);
}

} // namespace

extern "C" TAVO_API uint32_t TavoGetAxis(int32_t handle, int32_t *axisHandles, uint32_t length,
                                         uint32_t *count)
{
    *count = 0;
    ConnectionUse use;
    if (uint32_t r = Tavo_UseConnection(handle, use))
        return r;
    // The record stays valid while use is held, because TavoClose waits for other users before it
    // frees the record.
    Connection *conn = use.Get();
    return ReserveChildren(handle, conn->Axes, AtMost(length, Tavo_AxisCount), HandleKind_Axis,
                           axisHandles, count);
}

extern "C" TAVO_API uint32_t TavoGetIO(int32_t handle, int32_t *inputHandles, uint32_t inputLength,
                                       uint32_t *inputCount, int32_t *outputHandles,
                                       uint32_t outputLength, uint32_t *outputCount)
{
    *inputCount = 0;
    *outputCount = 0;
    ConnectionUse use;
    if (uint32_t r = Tavo_UseConnection(handle, use))
        return r;
    Connection *conn = use.Get();
    if (uint32_t r = ReserveChildren(handle, conn->Ports, AtMost(inputLength, Tavo_PortCount),
                                     HandleKind_Port, inputHandles, inputCount))
        return r;
    // Ports holds the inputs first and the outputs from index Tavo_PortCount on, as OpenConnection
    // fills it.
    if (uint32_t r = ReserveChildren(handle, conn->Ports + Tavo_PortCount,
                                     AtMost(outputLength, Tavo_PortCount), HandleKind_Port,
                                     outputHandles, outputCount)) {
        // ReserveChildren has already released its own outputs; the inputs of the first call are
        // undone here, so the caller gets both kinds or neither.
        for (uint32_t k = 0; k < *inputCount; ++k)
            Tavo_FreeHandle(inputHandles[k]);
        *inputCount = 0;
        return r;
    }
    return 0;
}
