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
// TavoReadFIFOData takes runs with Tavo_GetRunPtrFIFO instead.
uint32_t Tavo_GetElementPtrFIFO(ElementFifo *fifo, const uint8_t **element);
// TavoReadFIFOData removes runs with Tavo_RemoveElementsFIFO instead.
uint32_t Tavo_RemoveElementFIFO(ElementFifo *fifo);
uint32_t Tavo_ClearFIFO(ElementFifo *fifo);

// Runs of elements for readers that move many at a time. The oldest
// elements that lie side by side in the buffer: at most `max` of them from
// the read index, never past the buffer's last slot. Like
// Tavo_GetElementPtrFIFO it answers Tavo_FIFOEmpty, or Tavo_FIFOOverflow
// once after a loss (clearing the flag, giving no address, removing
// nothing); otherwise *first is the oldest element and *count (>= 1) the
// length of the run. *count is 0 on every error. A `max` below 1 looks at
// nothing: 0 with *count 0.
uint32_t Tavo_GetRunPtrFIFO(ElementFifo *fifo, int32_t max, const uint8_t **first, int32_t *count);
// Removes the n oldest elements at once. Tavo_FIFOEmpty, with nothing
// removed, when n is negative or more than the FIFO holds.
uint32_t Tavo_RemoveElementsFIFO(ElementFifo *fifo, int32_t n);
// Copies up to `max` of the oldest elements of `length` bytes each to
// `destination`, in order across the wrap-around, and removes them; *count
// is the number copied. After a loss only the oldest element is copied and
// removed, the flag cleared and Tavo_FIFOOverflow returned (*count 1), as
// Tavo_RetrieveFIFO does. Also Tavo_ElementSizeInv and Tavo_FIFOEmpty
// (*count 0, nothing changed); a `max` below 1 copies nothing and gives 0.
uint32_t Tavo_RetrieveElementsFIFO(ElementFifo *fifo, void *destination, int32_t length,
                                   int32_t max, int32_t *count);
