// A bounded FIFO of fixed-size elements in one heap block. It has no lock of
// its own: the connection's FifoLock guards every use.
#pragma once

#include <cstdint>

struct ElementFifo {
    int32_t Capacity;     // bytes in Buffer
    int32_t ElementSize;  // bytes per element
    int32_t ReadIndex;    // slot of the oldest element
    int32_t WriteIndex;   // slot that the next element goes to
    uint8_t *Buffer;      // null when no FIFO exists
    int32_t OverflowFlag; // elements were dropped and the loss is not yet reported
};

uint32_t Tavo_CreateFIFO(ElementFifo *fifo, int32_t capacity, int32_t elementSize);
uint32_t Tavo_DestroyFIFO(ElementFifo *fifo);
uint32_t Tavo_GetFIFOSize(const ElementFifo *fifo, int32_t *capacity);
int32_t Tavo_GetFIFONumElements(const ElementFifo *fifo);
uint32_t Tavo_InsertFIFO(ElementFifo *fifo, const void *source, int32_t length, int32_t *count);
uint32_t Tavo_RetrieveFIFO(ElementFifo *fifo, void *destination, int32_t length);
uint32_t Tavo_GetElementPtrFIFO(ElementFifo *fifo, const uint8_t **element);
uint32_t Tavo_RemoveElementFIFO(ElementFifo *fifo);
uint32_t Tavo_ClearFIFO(ElementFifo *fifo);
