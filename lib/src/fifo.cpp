#include "fifo.h"

#include "tavolink.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

int32_t SlotCount(const ElementFifo *fifo)
{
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
    return SlotCount(fifo) - fifo->ReadIndex + fifo->WriteIndex;
}

uint32_t Tavo_InsertFIFO(ElementFifo *fifo, const void *source, int32_t length, int32_t *count)
{
    if (fifo->Buffer == nullptr || length != fifo->ElementSize)
        return Tavo_ElementSizeInv;
    std::memcpy(Slot(fifo, fifo->WriteIndex), source, static_cast<size_t>(length));
    Advance(fifo, &fifo->WriteIndex);
    if (fifo->WriteIndex == fifo->ReadIndex) {
        // Full: the oldest element gives way, and the next reader hears of it.
        fifo->OverflowFlag = 1;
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
