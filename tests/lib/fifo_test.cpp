// The element FIFO: wrap-around, overflow reported once, size checks.
#include "fifo.h"

#include "tavolink.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

constexpr int32_t kElement = 50;

std::array<uint8_t, kElement> Element(uint8_t tag)
{
    std::array<uint8_t, kElement> e{};
    e.fill(tag);
    e[kElement - 1] = static_cast<uint8_t>(~tag);
    return e;
}

class FifoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Tavo_CreateFIFO(&fifo, 250, kElement), 0u); }
    void TearDown() override { Tavo_DestroyFIFO(&fifo); }

    int32_t Insert(uint8_t tag)
    {
        const auto e = Element(tag);
        int32_t count = -1;
        EXPECT_EQ(Tavo_InsertFIFO(&fifo, e.data(), kElement, &count), 0u);
        return count;
    }

    // Retrieves one element; returns the result and stores its tag.
    uint32_t Retrieve(uint8_t *tag)
    {
        std::array<uint8_t, kElement> out{};
        const uint32_t r = Tavo_RetrieveFIFO(&fifo, out.data(), kElement);
        *tag = out[0];
        if (r == 0 || r == Tavo_FIFOOverflow) {
            EXPECT_EQ(out, Element(out[0]));
        }
        return r;
    }

    ElementFifo fifo{};
};

TEST_F(FifoTest, HoldsOneElementLessThanItHasSlots)
{
    for (uint8_t i = 1; i <= 4; ++i)
        EXPECT_EQ(Insert(i), i);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 4);
    EXPECT_EQ(fifo.OverflowFlag, 0);
}

TEST_F(FifoTest, OverflowDropsTheOldestAndIsReportedOnceByRetrieve)
{
    for (uint8_t i = 1; i <= 5; ++i)
        Insert(i);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 4);
    EXPECT_EQ(fifo.OverflowFlag, 1);

    uint8_t tag = 0;
    EXPECT_EQ(Retrieve(&tag), Tavo_FIFOOverflow);
    EXPECT_EQ(tag, 2); // delivered and removed all the same
    EXPECT_EQ(Retrieve(&tag), 0u);
    EXPECT_EQ(tag, 3);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 2);
}

TEST_F(FifoTest, OverflowIsReportedOnceByElementPtrWithoutRemoving)
{
    for (uint8_t i = 1; i <= 5; ++i)
        Insert(i);
    const uint8_t *p = nullptr;
    EXPECT_EQ(Tavo_GetElementPtrFIFO(&fifo, &p), Tavo_FIFOOverflow);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 4);
    ASSERT_EQ(Tavo_GetElementPtrFIFO(&fifo, &p), 0u);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(Tavo_RemoveElementFIFO(&fifo), 0u);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 3);
}

TEST_F(FifoTest, ContinuedOverflowKeepsTheNewestInOrder)
{
    for (uint8_t i = 1; i <= 23; ++i)
        Insert(i);
    uint8_t tag = 0;
    EXPECT_EQ(Retrieve(&tag), Tavo_FIFOOverflow);
    EXPECT_EQ(tag, 20);
    for (uint8_t want = 21; want <= 23; ++want) {
        EXPECT_EQ(Retrieve(&tag), 0u);
        EXPECT_EQ(tag, want);
    }
    EXPECT_EQ(Retrieve(&tag), Tavo_FIFOEmpty);
}

TEST_F(FifoTest, CountAfterWrapAround)
{
    // Read index 3, write index 1 in 5 slots: 3 elements.
    for (uint8_t i = 1; i <= 3; ++i)
        Insert(i);
    uint8_t tag = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Retrieve(&tag), 0u);
    for (uint8_t i = 4; i <= 6; ++i)
        Insert(i);
    EXPECT_EQ(fifo.ReadIndex, 3);
    EXPECT_EQ(fifo.WriteIndex, 1);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 3);
    for (uint8_t want = 4; want <= 6; ++want) {
        ASSERT_EQ(Retrieve(&tag), 0u);
        EXPECT_EQ(tag, want);
    }
}

TEST_F(FifoTest, WrongLengthChangesNothing)
{
    Insert(1);
    std::array<uint8_t, 64> buffer{};
    for (int32_t length : {0, 49, 51}) {
        int32_t count = -1;
        EXPECT_EQ(Tavo_InsertFIFO(&fifo, buffer.data(), length, &count), Tavo_ElementSizeInv);
        EXPECT_EQ(count, -1);
        EXPECT_EQ(Tavo_RetrieveFIFO(&fifo, buffer.data(), length), Tavo_ElementSizeInv);
    }
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 1);
    uint8_t tag = 0;
    EXPECT_EQ(Retrieve(&tag), 0u);
    EXPECT_EQ(tag, 1);
}

TEST_F(FifoTest, EmptyFifoAnswersEmpty)
{
    uint8_t tag = 0;
    const uint8_t *p = nullptr;
    EXPECT_EQ(Retrieve(&tag), Tavo_FIFOEmpty);
    EXPECT_EQ(Tavo_GetElementPtrFIFO(&fifo, &p), Tavo_FIFOEmpty);
    EXPECT_EQ(Tavo_RemoveElementFIFO(&fifo), Tavo_FIFOEmpty);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 0);
}

TEST_F(FifoTest, ClearKeepsAnUnreportedLoss)
{
    for (uint8_t i = 1; i <= 5; ++i)
        Insert(i);
    EXPECT_EQ(Tavo_ClearFIFO(&fifo), 0u);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 0);
    uint8_t tag = 0;
    EXPECT_EQ(Retrieve(&tag), Tavo_FIFOEmpty);
    Insert(7);
    EXPECT_EQ(Retrieve(&tag), Tavo_FIFOOverflow);
    EXPECT_EQ(tag, 7);
}

TEST(FifoCreate, BytesBeyondTheLastWholeSlotAreUnused)
{
    ElementFifo fifo{};
    ASSERT_EQ(Tavo_CreateFIFO(&fifo, 260, kElement), 0u);
    int32_t capacity = 0;
    EXPECT_EQ(Tavo_GetFIFOSize(&fifo, &capacity), 0u);
    EXPECT_EQ(capacity, 260);
    const auto e = Element(9);
    int32_t count = 0;
    for (int i = 0; i < 5; ++i)
        Tavo_InsertFIFO(&fifo, e.data(), kElement, &count);
    EXPECT_EQ(count, 4); // five slots, as with 250 bytes
    EXPECT_EQ(fifo.OverflowFlag, 1);
    Tavo_DestroyFIFO(&fifo);
}

TEST(FifoCreate, DestroyLeavesAnAllZeroRecord)
{
    ElementFifo fifo{};
    ASSERT_EQ(Tavo_CreateFIFO(&fifo, 2000, kElement), 0u);
    const auto e = Element(1);
    for (int i = 0; i < 50; ++i)
        Tavo_InsertFIFO(&fifo, e.data(), kElement, nullptr);
    ASSERT_EQ(fifo.OverflowFlag, 1);
    EXPECT_EQ(Tavo_DestroyFIFO(&fifo), 0u);
    EXPECT_EQ(fifo.Buffer, nullptr);
    EXPECT_EQ(fifo.Capacity, 0);
    EXPECT_EQ(fifo.ElementSize, 0);
    EXPECT_EQ(fifo.ReadIndex, 0);
    EXPECT_EQ(fifo.WriteIndex, 0);
    EXPECT_EQ(fifo.OverflowFlag, 0);
    // No FIFO: nothing in it, and nothing goes in.
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 0);
    EXPECT_EQ(Tavo_InsertFIFO(&fifo, e.data(), kElement, nullptr), Tavo_ElementSizeInv);
}

TEST(FifoCreate, ImpossibleSizesFailWithAZeroRecord)
{
    // A capacity that does not fit in 32 signed bits (a FIFO size above 2 GiB
    // stored as a signed word), and fewer than two slots.
    for (int32_t capacity : {-1, INT32_MIN, 0, 99}) {
        ElementFifo fifo{};
        fifo.ReadIndex = 3;
        EXPECT_EQ(Tavo_CreateFIFO(&fifo, capacity, kElement), Tavo_OutOfMemory) << capacity;
        EXPECT_EQ(fifo.Buffer, nullptr);
        EXPECT_EQ(fifo.ReadIndex, 0);
        EXPECT_EQ(fifo.Capacity, 0);
    }
}

} // namespace
