// The element FIFO: wrap-around, overflow reported once, size checks.
#include "fifo.h"

#include "tavolink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>
#include <cstdint>

namespace {

// Size of one element in bytes. The fixture's 250 bytes therefore make five slots, and the indexes
// and counts expected in the tests depend on that.
constexpr int32_t kElement = 50;

// Builds an element that can be recognised by its first byte: Element(2) is 49 bytes of 0x02 and a
// last byte of 0xFD. The inverted last byte exposes a copy that stops early or starts at the wrong
// offset, which a uniform filling would hide.
std::array<uint8_t, kElement> Element(uint8_t tag)
{
    std::array<uint8_t, kElement> e{};
    e.fill(tag);
    e[kElement - 1] = static_cast<uint8_t>(~tag);
    return e;
}

// Gives each test a fresh FIFO of five slots, of which four can be filled. Insert() and Retrieve()
// work with tags, so the tests can follow the order of elements without handling their bytes.
class FifoTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Tavo_CreateFIFO(&fifo, 250, kElement), 0u); }
    void TearDown() override { Tavo_DestroyFIFO(&fifo); }

    // Returns the number of elements held after the insertion. Inserting into a full FIFO also
    // gives result 0; the loss shows only in OverflowFlag and in a later read.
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
        // Starts as zeros, so the tag handed back is 0 when nothing was delivered.
        std::array<uint8_t, kElement> out{};
        const uint32_t r = Tavo_RetrieveFIFO(&fifo, out.data(), kElement);
        *tag = out[0];
        // Tavo_FIFOOverflow is not a failure here: it delivers an element along with the news of
        // the loss, so the content is checked in that case too.
        if (r == 0 || r == Tavo_FIFOOverflow) {
            EXPECT_EQ(out, Element(out[0]));
        }
        return r;
    }

    ElementFifo fifo{};
};

// One of the five slots stays free, because equal read and write indexes stand for an empty FIFO.
// With all slots filled, full and empty would look the same.
TEST_F(FifoTest, HoldsOneElementLessThanItHasSlots)
{
    for (uint8_t i = 1; i <= 4; ++i)
        EXPECT_EQ(Insert(i), i);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 4);
    EXPECT_EQ(fifo.OverflowFlag, 0);
}

TEST_F(FifoTest, OverflowDropsTheOldestAndIsReportedOnceByRetrieve)
{
    // The fifth insertion finds four elements and pushes out tag 1. The count stays at 4, and the
    // flag remembers the loss.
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
    // Here the report comes without an element: the pointer stays null, and the caller has to ask
    // again to see tag 2. Tavo_RetrieveFIFO differs, as it delivers the element together with the
    // report.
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
    // 23 insertions leave the last four, tags 20 to 23. The 19 losses before them add up to a
    // single report.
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
    // Three insertions and three retrievals bring both indexes to 3. Tags 4, 5 and 6 then go to
    // slots 3, 4 and 0, which leaves the write index at 1; 1 - 3 is negative, so the count needs
    // the five slots added: 3.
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
    // Larger than the longest length tried, so that a copy of 51 bytes would still stay inside the
    // array.
    std::array<uint8_t, 64> buffer{};
    for (int32_t length : {0, 49, 51}) {
        int32_t count = -1;
        EXPECT_EQ(Tavo_InsertFIFO(&fifo, buffer.data(), length, &count), Tavo_ElementSizeInv);
        // A refused insertion leaves the count output alone.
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
    // Clearing removes the elements but not the flag. The next Retrieve() says empty, since that
    // answer goes before the loss, and the flag survives it as well. The loss is reported at last
    // with tag 7, the first element delivered afterwards.
    EXPECT_EQ(Tavo_ClearFIFO(&fifo), 0u);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 0);
    uint8_t tag = 0;
    EXPECT_EQ(Retrieve(&tag), Tavo_FIFOEmpty);
    Insert(7);
    EXPECT_EQ(Retrieve(&tag), Tavo_FIFOOverflow);
    EXPECT_EQ(tag, 7);
}

// Runs: the oldest elements side by side in the buffer. Each case brings
// the five slots of the fixture to a read and a write index without a loss
// (inserting tags counted from 1, removing the oldest, inserting again) and
// asks for a run of at most `max`.
struct RunCase {
    const char *what;
    int inserted;
    int removed;
    int insertedAgain;
    // Largest run asked for; 0 and negative values are valid and give an empty run with result 0.
    int32_t max;
    uint32_t result;
    // Expected length of the run, which ends at the last slot of the buffer even when more
    // elements follow from slot 0.
    int32_t run;
    // Tag of the oldest element held, which is removed + 1 because tags count from 1. Cases
    // without a run have 0 here.
    uint8_t firstTag;
};

class FifoRunTest : public FifoTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(FifoRunTest, RunOfTheOldestElements)
{
    const RunCase &c = GetParam();
    // Goes on counting through both insertion loops, so the tags stay consecutive across the
    // removal.
    uint8_t next = 1;
    for (int i = 0; i < c.inserted; ++i)
        Insert(next++);
    uint8_t tag = 0;
    for (int i = 0; i < c.removed; ++i)
        ASSERT_EQ(Retrieve(&tag), 0u);
    for (int i = 0; i < c.insertedAgain; ++i)
        Insert(next++);
    // A loss would make the call below report Tavo_FIFOOverflow instead of a run, so no case may
    // insert more than the FIFO can hold.
    ASSERT_EQ(fifo.OverflowFlag, 0);
    const int32_t before = Tavo_GetFIFONumElements(&fifo);
    const uint8_t *first = nullptr;
    int32_t run = -1;
    EXPECT_EQ(Tavo_GetRunPtrFIFO(&fifo, c.max, &first, &run), c.result);
    EXPECT_EQ(run, c.run);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), before); // looking removes nothing
    if (c.run > 0) {
        ASSERT_NE(first, nullptr);
        // The pointer leads into the FIFO's own buffer, to the slot at the read index. Nothing is
        // copied, and element k of the run lies k * kElement bytes further on.
        EXPECT_EQ(first, fifo.Buffer + static_cast<size_t>(fifo.ReadIndex) * kElement);
        for (int32_t k = 0; k < c.run; ++k)
            EXPECT_EQ(first[static_cast<size_t>(k) * kElement], c.firstTag + k) << k;
        // Removing the run leaves the element after it as the oldest.
        EXPECT_EQ(Tavo_RemoveElementsFIFO(&fifo, run), 0u);
        EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), before - run);
        // Elements left over are those beyond the maximum or behind the wrap-around. The first of
        // them must follow the run without a gap.
        if (before > run) {
            EXPECT_EQ(Retrieve(&tag), 0u);
            EXPECT_EQ(tag, c.firstTag + run);
        }
    } else {
        EXPECT_EQ(first, nullptr);
    }
}

// For the case "full across the end", three elements go in and out, then tags 4 to 7 fill slots 3,
// 4, 0 and 1. Only slots 3 and 4 lie side by side up to the end of the buffer, so the run is 2 and
// starts with tag 4. For "write index back at 0", tags 3 to 5 fill slots 2 to 4 and the run covers
// all three.
INSTANTIATE_TEST_SUITE_P(
    Fifo, FifoRunTest,
    ::testing::Values(RunCase{"empty", 0, 0, 0, 4, Tavo_FIFOEmpty, 0, 0},
                      RunCase{"emptied after use", 3, 3, 0, 4, Tavo_FIFOEmpty, 0, 0},
                      RunCase{"all of a short FIFO", 3, 0, 0, 10, 0, 3, 1},
                      RunCase{"cut at the maximum", 3, 0, 0, 2, 0, 2, 1},
                      RunCase{"maximum 0", 3, 0, 0, 0, 0, 0, 0},
                      RunCase{"negative maximum", 3, 0, 0, -1, 0, 0, 0},
                      RunCase{"full: read 0, write 4", 4, 0, 0, 10, 0, 4, 1},
                      RunCase{"full: read 1, write 0", 1, 1, 4, 10, 0, 4, 2},
                      RunCase{"full across the end: read 3, write 2", 3, 3, 4, 10, 0, 2, 4},
                      RunCase{"wrap-around: read 3, write 1", 3, 3, 3, 10, 0, 2, 4},
                      RunCase{"oldest in the last slot: read 4, write 1", 4, 4, 2, 10, 0, 1, 5},
                      RunCase{"write index back at 0: read 2, write 0", 2, 2, 3, 10, 0, 3, 3}),
    [](const ::testing::TestParamInfo<RunCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "full: read
        // 0, write 4" becomes "full__read_0__write_4". The descriptions must remain distinct after
        // this replacement.
        std::string name;
        // The cast is needed because std::isalnum is undefined for negative char values.
        for (const char *p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(FifoTest, RunReportsALossOnceWithoutRemoving)
{
    for (uint8_t i = 1; i <= 5; ++i)
        Insert(i);
    const uint8_t *first = nullptr;
    int32_t run = -1;
    // A maximum of 0 looks at nothing: the loss stays unreported.
    EXPECT_EQ(Tavo_GetRunPtrFIFO(&fifo, 0, &first, &run), 0u);
    EXPECT_EQ(fifo.OverflowFlag, 1);
    // The report uses up the flag but gives no run and removes nothing. The same call made again
    // then returns the four elements.
    EXPECT_EQ(Tavo_GetRunPtrFIFO(&fifo, 10, &first, &run), Tavo_FIFOOverflow);
    EXPECT_EQ(run, 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(fifo.OverflowFlag, 0);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 4);
    // Read index 1, write index 0: the run ends at the last slot.
    ASSERT_EQ(Tavo_GetRunPtrFIFO(&fifo, 10, &first, &run), 0u);
    EXPECT_EQ(run, 4);
    EXPECT_EQ(first[0], 2);
}

TEST_F(FifoTest, RemoveElementsAcrossTheWrapAround)
{
    uint8_t tag = 0;
    for (uint8_t i = 1; i <= 2; ++i)
        Insert(i);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Retrieve(&tag), 0u);
    for (uint8_t i = 3; i <= 6; ++i)
        Insert(i); // full without a loss: slots 2, 3, 4, 0
    ASSERT_EQ(fifo.ReadIndex, 2);
    ASSERT_EQ(fifo.WriteIndex, 1);
    ASSERT_EQ(fifo.OverflowFlag, 0);
    // A request for more than is held is refused as a whole; it does not remove the four that are
    // there.
    EXPECT_EQ(Tavo_RemoveElementsFIFO(&fifo, 5), Tavo_FIFOEmpty); // more than held
    EXPECT_EQ(Tavo_RemoveElementsFIFO(&fifo, -1), Tavo_FIFOEmpty);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 4);
    EXPECT_EQ(Tavo_RemoveElementsFIFO(&fifo, 0), 0u);
    EXPECT_EQ(fifo.ReadIndex, 2);
    EXPECT_EQ(Tavo_RemoveElementsFIFO(&fifo, 3), 0u); // slots 2, 3 and 4
    // 2 + 3 reaches the slot count of 5, so the read index wraps to 0, where tag 6 lies.
    EXPECT_EQ(fifo.ReadIndex, 0);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 1);
    EXPECT_EQ(Retrieve(&tag), 0u);
    EXPECT_EQ(tag, 6);
    EXPECT_EQ(Tavo_RemoveElementsFIFO(&fifo, 1), Tavo_FIFOEmpty);
    // Removing nothing succeeds even on an empty FIFO, while removing one does not.
    EXPECT_EQ(Tavo_RemoveElementsFIFO(&fifo, 0), 0u);
}

TEST_F(FifoTest, RemoveAllOfAFullFifo)
{
    for (uint8_t i = 1; i <= 4; ++i)
        Insert(i);
    EXPECT_EQ(Tavo_RemoveElementsFIFO(&fifo, 4), 0u);
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 0);
    // Both indexes are 4 here. Being equal is what marks the FIFO as empty, not a return to 0.
    EXPECT_EQ(fifo.ReadIndex, fifo.WriteIndex);
}

// Retrieves up to `max` elements at once; returns the result and the tags.
std::vector<uint8_t> RetrieveMany(ElementFifo &fifo, int32_t max, uint32_t *result)
{
    // Has room for one element more than asked for, so the byte behind the last copied element
    // exists even when the maximum is reached. A negative maximum is treated as 0 for the size.
    std::vector<uint8_t> out(static_cast<size_t>(std::max(max, 0) + 1) * kElement, 0xEE);
    int32_t count = -1;
    *result = Tavo_RetrieveElementsFIFO(&fifo, out.data(), kElement, max, &count);
    std::vector<uint8_t> tags;
    // Does not run if the count is 0 or was left at -1, so the tags are then empty.
    for (int32_t k = 0; k < count; ++k) {
        const uint8_t *e = out.data() + static_cast<size_t>(k) * kElement;
        EXPECT_TRUE(std::equal(e, e + kElement, Element(e[0]).begin())) << "element " << k;
        tags.push_back(e[0]);
    }
    // Nothing written past the elements copied.
    EXPECT_EQ(out[static_cast<size_t>(std::max(count, 0)) * kElement], 0xEE);
    return tags;
}

TEST_F(FifoTest, RetrieveElementsInOrderAcrossTheWrapAround)
{
    for (uint8_t i = 1; i <= 3; ++i)
        Insert(i);
    uint32_t r = 1;
    EXPECT_EQ(RetrieveMany(fifo, 3, &r), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(r, 0u);
    for (uint8_t i = 4; i <= 7; ++i)
        Insert(i); // full: read 3, write 2
    // Tags 4 to 7 lie in slots 3, 4, 0 and 1. The three asked for cross the end of the buffer,
    // which a single call must bridge, unlike Tavo_GetRunPtrFIFO, whose run stops there.
    EXPECT_EQ(RetrieveMany(fifo, 3, &r), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(r, 0u);
    // Getting fewer than the maximum is a plain success; Tavo_FIFOEmpty comes only when there is
    // nothing at all.
    EXPECT_EQ(RetrieveMany(fifo, 10, &r), (std::vector<uint8_t>{7}));
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(RetrieveMany(fifo, 10, &r), (std::vector<uint8_t>{}));
    EXPECT_EQ(r, Tavo_FIFOEmpty);
    for (uint8_t i = 8; i <= 11; ++i)
        Insert(i); // full again, across the end: read 2, write 1
    EXPECT_EQ(RetrieveMany(fifo, 10, &r), (std::vector<uint8_t>{8, 9, 10, 11}));
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(fifo.ReadIndex, fifo.WriteIndex);
}

TEST_F(FifoTest, RetrieveElementsDeliversOneWithTheLoss)
{
    for (uint8_t i = 1; i <= 6; ++i)
        Insert(i);
    uint32_t r = 0;
    EXPECT_EQ(RetrieveMany(fifo, 0, &r), (std::vector<uint8_t>{}));
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(fifo.OverflowFlag, 1); // a maximum of 0 reports nothing
    // Six insertions lose tags 1 and 2. The call that reports this delivers just tag 3 although
    // ten were allowed, and the next call brings the rest.
    EXPECT_EQ(RetrieveMany(fifo, 10, &r), (std::vector<uint8_t>{3}));
    EXPECT_EQ(r, Tavo_FIFOOverflow);
    EXPECT_EQ(fifo.OverflowFlag, 0);
    EXPECT_EQ(RetrieveMany(fifo, 10, &r), (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_EQ(r, 0u);
}

TEST_F(FifoTest, RetrieveElementsOfTheWrongLengthChangesNothing)
{
    Insert(1);
    std::array<uint8_t, 2 * kElement> out{};
    for (int32_t length : {0, 49, 51}) {
        int32_t count = -1;
        EXPECT_EQ(Tavo_RetrieveElementsFIFO(&fifo, out.data(), length, 1, &count),
                  Tavo_ElementSizeInv);
        // The count is set to 0 on refusal, whereas Tavo_InsertFIFO leaves its count output as it
        // was.
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(Tavo_GetFIFONumElements(&fifo), 1);
}

TEST(FifoCreate, BytesBeyondTheLastWholeSlotAreUnused)
{
    ElementFifo fifo{};
    // 260 / 50 gives five slots and ten bytes left over. The reported capacity is still the 260
    // bytes asked for, so it can't be used to tell how many elements fit.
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
    // 2000 bytes make 40 slots for 39 elements, so 50 insertions are sure to cause a loss and set
    // every kind of state before the destruction. The count output is optional and may be null.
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
    // The element size is 0 after the destruction, so a length of 50 no longer matches it.
    EXPECT_EQ(Tavo_InsertFIFO(&fifo, e.data(), kElement, nullptr), Tavo_ElementSizeInv);
}

TEST(FifoCreate, ImpossibleSizesFailWithAZeroRecord)
{
    // A capacity that does not fit in 32 signed bits (a FIFO size above 2 GiB
    // stored as a signed word), and fewer than two slots.
    for (int32_t capacity : {-1, INT32_MIN, 0, 99}) {
        ElementFifo fifo{};
        // Put in beforehand to show that a failed creation resets the record and does not just
        // leave it as it found it.
        fifo.ReadIndex = 3;
        // 99 bytes hold one whole slot of 50. Since one slot must stay free, such a FIFO could
        // never hold an element.
        EXPECT_EQ(Tavo_CreateFIFO(&fifo, capacity, kElement), Tavo_OutOfMemory) << capacity;
        EXPECT_EQ(fifo.Buffer, nullptr);
        EXPECT_EQ(fifo.ReadIndex, 0);
        EXPECT_EQ(fifo.Capacity, 0);
    }
}

} // namespace
