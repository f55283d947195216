/*
 * Keeps fixed-size elements in a ring of slots inside one heap block. Inserting writes at
 * WriteIndex and reading takes from ReadIndex; equal indices mean empty, so one slot stays free to
 * tell full from empty. When an insert fills the ring, the oldest element is dropped and
 * OverflowFlag is set, and the next read that finds elements reports the loss once and clears the
 * flag. Readers can take single elements, copy several, or look at a run in place and remove it
 * afterwards.
 */
#include "fifo.h"

#include "tavolink.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

int32_t SlotCount(const ElementFifo *fifo)
{
    // Division drops a partial slot at the end: 10 bytes of 4-byte elements give 2 slots. The size
    // test keeps a zeroed FIFO from dividing by zero.
    return fifo->ElementSize > 0 ? fifo->Capacity / fifo->ElementSize : 0;
}

void Advance(const ElementFifo *fifo, int32_t *index)
{
    if (++*index >= SlotCount(fifo))
        *index = 0;
}

uint8_t *Slot(const ElementFifo *fifo, int32_t index)
{
    return fifo->Buffer + static_cast<size_t>(index) * static_cast<size_t>(fifo->ElementSize);
}

bool Empty(const ElementFifo *fifo)
{
    return fifo->Buffer == nullptr || fifo->ReadIndex == fifo->WriteIndex;
}

} // namespace

uint32_t Tavo_CreateFIFO(ElementFifo *fifo, int32_t capacity, int32_t elementSize)
{
    *fifo = ElementFifo{};
    // One slot always stays free, so fewer than two slots could hold nothing;
    // a negative capacity cannot be allocated at all.
    if (elementSize <= 0 || capacity < 0 || capacity / elementSize < 2)
        return Tavo_OutOfMemory;
    auto *buffer = new (std::nothrow) uint8_t[static_cast<size_t>(capacity)];
    if (buffer == nullptr)
        return Tavo_OutOfMemory;
    fifo->Buffer = buffer;
    fifo->Capacity = capacity;
    fifo->ElementSize = elementSize;
    return 0;
}

uint32_t Tavo_DestroyFIFO(ElementFifo *fifo)
{
    // Deleting a null buffer does nothing and the record is zeroed afterwards, so destroying twice
    // is harmless.
    delete[] fifo->Buffer;
    *fifo = ElementFifo{};
    return 0;
}

uint32_t Tavo_GetFIFOSize(const ElementFifo *fifo, int32_t *capacity)
{
    *capacity = fifo->Capacity;
    return 0;
}

int32_t Tavo_GetFIFONumElements(const ElementFifo *fifo)
{
    if (fifo->WriteIndex >= fifo->ReadIndex)
        return fifo->WriteIndex - fifo->ReadIndex;
    // The elements wrap around: with 4 slots, ReadIndex 3 and WriteIndex 1, the count is 4 - 3 + 1
    // = 2.
    return SlotCount(fifo) - fifo->ReadIndex + fifo->WriteIndex;
}

uint32_t Tavo_InsertFIFO(ElementFifo *fifo, const void *source, int32_t length, int32_t *count)
{
    if (fifo->Buffer == nullptr || length != fifo->ElementSize)
        return Tavo_ElementSizeInv;
    // The write slot is free by the one-slot rule, so the copy overwrites no unread element.
    std::memcpy(Slot(fifo, fifo->WriteIndex), source, static_cast<size_t>(length));
    Advance(fifo, &fifo->WriteIndex);
    if (fifo->WriteIndex == fifo->ReadIndex) {
        // Full: the oldest element gives way, and the next reader hears of it.
        fifo->OverflowFlag = 1;
        // With 4 slots, ReadIndex 0 and WriteIndex 3, the insert fills slot 3 and WriteIndex
        // becomes 0; ReadIndex then moves to 1, which leaves 3 elements.
        Advance(fifo, &fifo->ReadIndex);
    }
    if (count != nullptr)
        *count = Tavo_GetFIFONumElements(fifo);
    return 0;
}

uint32_t Tavo_RetrieveFIFO(ElementFifo *fifo, void *destination, int32_t length)
{
    if (length != fifo->ElementSize)
        return Tavo_ElementSizeInv;
    if (Empty(fifo))
        return Tavo_FIFOEmpty;
    std::memcpy(destination, Slot(fifo, fifo->ReadIndex), static_cast<size_t>(length));
    Advance(fifo, &fifo->ReadIndex);
    // The element has been copied and removed by now, so Tavo_FIFOOverflow comes with valid data
    // here, unlike in the functions that hand out an address.
    if (fifo->OverflowFlag) {
        fifo->OverflowFlag = 0;
        return Tavo_FIFOOverflow;
    }
    return 0;
}

uint32_t Tavo_GetElementPtrFIFO(ElementFifo *fifo, const uint8_t **element)
{
    if (Empty(fifo))
        return Tavo_FIFOEmpty;
    // The loss is reported without an address; calling again gives the oldest element.
    if (fifo->OverflowFlag) {
        fifo->OverflowFlag = 0;
        return Tavo_FIFOOverflow;
    }
    *element = Slot(fifo, fifo->ReadIndex);
    return 0;
}

uint32_t Tavo_RemoveElementFIFO(ElementFifo *fifo)
{
    if (Empty(fifo))
        return Tavo_FIFOEmpty;
    Advance(fifo, &fifo->ReadIndex);
    return 0;
}

uint32_t Tavo_ClearFIFO(ElementFifo *fifo)
{
    fifo->ReadIndex = 0;
    fifo->WriteIndex = 0;
    return 0;
}

uint32_t Tavo_GetRunPtrFIFO(ElementFifo *fifo, int32_t max, const uint8_t **first, int32_t *count)
{
    *count = 0;
    if (max < 1)
        return 0;
    if (Empty(fifo))
        return Tavo_FIFOEmpty;
    if (fifo->OverflowFlag) {
        fifo->OverflowFlag = 0;
        return Tavo_FIFOOverflow;
    }
    // Up to the write index, or to the end of the buffer when the elements
    // wrap around.
    const int32_t end = fifo->WriteIndex > fifo->ReadIndex ? fifo->WriteIndex : SlotCount(fifo);
    // At least 1, because the FIFO is not empty: ReadIndex lies below WriteIndex, or below the
    // slot count when wrapped.
    const int32_t run = end - fifo->ReadIndex;
    *first = Slot(fifo, fifo->ReadIndex);
    *count = run < max ? run : max;
    return 0;
}

uint32_t Tavo_RemoveElementsFIFO(ElementFifo *fifo, int32_t n)
{
    if (n < 0 || n > Tavo_GetFIFONumElements(fifo))
        return Tavo_FIFOEmpty;
    if (n == 0)
        return 0;
    const int32_t slots = SlotCount(fifo);
    // n is at most the slot count less one, so a single subtraction brings the index back into
    // range: with 8 slots, ReadIndex 6 and n 3 give 9, then 1.
    int32_t index = fifo->ReadIndex + n;
    if (index >= slots)
        index -= slots;
    fifo->ReadIndex = index;
    return 0;
}

uint32_t Tavo_RetrieveElementsFIFO(ElementFifo *fifo, void *destination, int32_t length,
                                   int32_t max, int32_t *count)
{
    *count = 0;
    if (length != fifo->ElementSize)
        return Tavo_ElementSizeInv;
    if (max < 1)
        return 0;
    if (Empty(fifo))
        return Tavo_FIFOEmpty;
    if (fifo->OverflowFlag) {
        // The loss is reported with the one element delivered after it.
        *count = 1;
        return Tavo_RetrieveFIFO(fifo, destination, length);
    }
    auto *out = static_cast<uint8_t *>(destination);
    const size_t size = static_cast<size_t>(length);
    const int32_t slots = SlotCount(fifo);
    int32_t left = max;
    // At most two runs: up to the end of the buffer, then from its start.
    while (left > 0 && !Empty(fifo)) {
        const int32_t end = fifo->WriteIndex > fifo->ReadIndex ? fifo->WriteIndex : slots;
        // With 8 slots, ReadIndex 6, WriteIndex 2 and max 3, the first pass copies slots 6 and 7
        // and the second copies slot 0.
        const int32_t run = end - fifo->ReadIndex < left ? end - fifo->ReadIndex : left;
        std::memcpy(out, Slot(fifo, fifo->ReadIndex), static_cast<size_t>(run) * size);
        out += static_cast<size_t>(run) * size;
        left -= run;
        *count += run;
        // Index 0 must replace the slot count here, or the test for empty would miss a WriteIndex
        // of 0.
        fifo->ReadIndex = fifo->ReadIndex + run == slots ? 0 : fifo->ReadIndex + run;
    }
    return 0;
}
