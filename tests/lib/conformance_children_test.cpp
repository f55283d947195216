// Axis and port handles of a connection: how many each call makes, what
// they stand for, and that a call that runs out of handles leaves none
// behind.
#include "connection_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace conntest;

// Opens a connection, asks it for axis and port handles, and looks each handle up again to see
// which record it leads to. The shortage tests depend on an order: the connection is opened first,
// TableFiller then takes all entries that remain, and Release frees a known number before the call
// under test. FreeEntries afterwards shows whether the failed call kept any. The filler lives in
// an inner block, so its entries are back before the connection is closed. The address of dummy
// serves as the object behind the entries taken this way.
int dummy;

// Takes every free entry of the handle table; the destructor gives back
// what is still held.
class TableFiller {
public:
    TableFiller()
    {
        // Reserves until the table refuses. Entries already in use, such as that of an open
        // connection, are left alone.
        int32_t h = 0;
        while (Tavo_ReserveHandle(&h, &dummy) == 0)
            taken_.push_back(h);
    }
    ~TableFiller()
    {
        for (int32_t h : taken_)
            Tavo_FreeHandle(h);
    }
    // Frees n of the entries taken.
    void Release(size_t n)
    {
        // n must not exceed the number of entries held, because back() on an empty vector is
        // undefined. Released handles leave the list, so the destructor does not free them twice.
        for (size_t i = 0; i < n; ++i) {
            Tavo_FreeHandle(taken_.back());
            taken_.pop_back();
        }
    }

private:
    std::vector<int32_t> taken_;
};

// The number of free entries, counted by taking them all and giving them back.
size_t FreeEntries()
{
    // The count is only true for the moment of the call, and the table is as full afterwards as
    // before.
    std::vector<int32_t> taken;
    int32_t h = 0;
    // Nothing is freed inside this loop; handing each entry back at once would keep it from ever
    // ending.
    while (Tavo_ReserveHandle(&h, &dummy) == 0)
        taken.push_back(h);
    for (int32_t t : taken)
        Tavo_FreeHandle(t);
    return taken.size();
}

// length is the array size told to the call, made the number of handles expected: the smaller of
// length and 3.
struct AxisCountCase {
    uint32_t length;
    uint32_t made;
};

class AxisCount : public ConnectionTest, public ::testing::WithParamInterface<AxisCountCase> {};

TEST_P(AxisCount, MakesAtMostThreeHandlesOnTheAxesInOrder)
{
    const int32_t handle = Open();
    // Longer than the largest length tested, 5, and zeroed, so a write past the handles made would
    // show.
    int32_t axes[8] = {};
    // A start value that no call returns proves that the count is written, even when it is 0.
    uint32_t made = 99;
    EXPECT_EQ(TavoGetAxis(handle, axes, GetParam().length, &made), 0u);
    EXPECT_EQ(made, GetParam().made);
    for (uint32_t i = 0; i < made; ++i) {
        Connection *conn = nullptr;
        const AxisRef *axis = nullptr;
        // Fatal, because the axis pointer is dereferenced below.
        ASSERT_EQ(Tavo_LookupAxis(axes[i], &conn, &axis), 0u);
        EXPECT_EQ(conn, Record(handle));
        EXPECT_EQ(axis->Index, static_cast<int32_t>(i));
    }
    for (uint32_t i = made; i < 8; ++i)
        EXPECT_EQ(axes[i], 0) << "nothing is written behind the handles made";
    EXPECT_EQ(TavoClose(handle), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AxisCount,
                         ::testing::Values(AxisCountCase{0, 0}, AxisCountCase{1, 1},
                                           AxisCountCase{3, 3}, AxisCountCase{5, 3}),
                         [](const auto &info) {
                             return "Reported" + std::to_string(info.param.length);
                         });

// Asks for 2 inputs and 9 outputs, one below and one above the limit of four, so the two limits
// are seen to work independently. Port indexes start at 0 on either side, and only the Output flag
// tells input 0 from output 0.
TEST_F(ConnectionTest, GetIOMakesAtMostFourInputAndFourOutputHandles)
{
    const int32_t handle = Open();
    int32_t inputs[9] = {};
    int32_t outputs[9] = {};
    uint32_t nIn = 99;
    uint32_t nOut = 99;
    EXPECT_EQ(TavoGetIO(handle, inputs, 2, &nIn, outputs, 9, &nOut), 0u);
    EXPECT_EQ(nIn, 2u);
    EXPECT_EQ(nOut, 4u);
    for (uint32_t i = 0; i < nIn; ++i) {
        Connection *conn = nullptr;
        const PortRef *port = nullptr;
        ASSERT_EQ(Tavo_LookupPort(inputs[i], &conn, &port), 0u);
        EXPECT_EQ(port->Index, static_cast<int32_t>(i));
        EXPECT_EQ(port->Output, 0);
    }
    for (uint32_t i = 0; i < nOut; ++i) {
        Connection *conn = nullptr;
        const PortRef *port = nullptr;
        ASSERT_EQ(Tavo_LookupPort(outputs[i], &conn, &port), 0u);
        EXPECT_EQ(port->Index, static_cast<int32_t>(i));
        EXPECT_EQ(port->Output, 1);
    }
    EXPECT_EQ(TavoClose(handle), 0u);
}

// The handles differ but the records do not: asking again uses up more table entries without
// making new axes.
TEST_F(ConnectionTest, EachCallMakesNewHandlesAndTheOldOnesStayValid)
{
    const int32_t handle = Open();
    int32_t first[3] = {};
    int32_t second[3] = {};
    uint32_t made = 0;
    ASSERT_EQ(TavoGetAxis(handle, first, 3, &made), 0u);
    ASSERT_EQ(TavoGetAxis(handle, second, 3, &made), 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(first[i], second[i]);
        Connection *conn = nullptr;
        const AxisRef *a = nullptr;
        const AxisRef *b = nullptr;
        ASSERT_EQ(Tavo_LookupAxis(first[i], &conn, &a), 0u);
        ASSERT_EQ(Tavo_LookupAxis(second[i], &conn, &b), 0u);
        EXPECT_EQ(a, b) << "both handles stand for the same axis record";
    }
    EXPECT_EQ(TavoClose(handle), 0u);
}

// An axis handle is valid in itself but of the wrong kind here. The counts are set to 99 before
// each refused call to show that failure writes 0 to them.
TEST_F(ConnectionTest, ChildHandlesMakeNoChildHandles)
{
    const int32_t handle = Open();
    int32_t axis = 0;
    uint32_t made = 0;
    ASSERT_EQ(TavoGetAxis(handle, &axis, 1, &made), 0u);
    int32_t more[3] = {};
    made = 99;
    EXPECT_EQ(TavoGetAxis(axis, more, 3, &made), Tavo_InvalidHandle);
    EXPECT_EQ(made, 0u);
    uint32_t nIn = 99;
    uint32_t nOut = 99;
    EXPECT_EQ(TavoGetIO(axis, more, 1, &nIn, more + 1, 1, &nOut), Tavo_InvalidHandle);
    EXPECT_EQ(nIn, 0u);
    EXPECT_EQ(nOut, 0u);
    EXPECT_EQ(TavoClose(handle), 0u);
}

TEST_F(ConnectionTest, AxisHandlesThatDoNotAllFitAreAllGivenBack)
{
    const int32_t handle = Open();
    {
        TableFiller filler;
        // Two free entries for three axes: the third handle cannot be made, and the two made
        // before it have to be given back.
        filler.Release(2);
        int32_t axes[3] = {};
        uint32_t made = 99;
        EXPECT_EQ(TavoGetAxis(handle, axes, 3, &made), Tavo_OutOfMemory);
        EXPECT_EQ(made, 0u);
        EXPECT_EQ(FreeEntries(), 2u);
        // Asking for just two then succeeds, which shows that the entries given back can be used
        // again.
        made = 99;
        EXPECT_EQ(TavoGetAxis(handle, axes, 2, &made), 0u);
        EXPECT_EQ(made, 2u);
    }
    EXPECT_EQ(TavoClose(handle), 0u);
}

// Each case must ask for more handles in total than are free, otherwise the call would succeed.
struct PortShortage {
    size_t free;     // entries left free in the table
    uint32_t inputs; // handles asked for
    uint32_t outputs;
};

class PortHandleShortage : public ConnectionTest,
                           public ::testing::WithParamInterface<PortShortage> {};

TEST_P(PortHandleShortage, GivesBackEveryHandleOfTheCall)
{
    const PortShortage &c = GetParam();
    const int32_t handle = Open();
    {
        TableFiller filler;
        filler.Release(c.free);
        int32_t inputs[4] = {};
        int32_t outputs[4] = {};
        uint32_t nIn = 99;
        uint32_t nOut = 99;
        EXPECT_EQ(TavoGetIO(handle, inputs, c.inputs, &nIn, outputs, c.outputs, &nOut),
                  Tavo_OutOfMemory);
        // Both counts are 0 even when one side alone would fit: with 6 free and 4 of each asked
        // for, the four inputs are given back too.
        EXPECT_EQ(nIn, 0u);
        EXPECT_EQ(nOut, 0u);
        EXPECT_EQ(FreeEntries(), c.free);
    }
    EXPECT_EQ(TavoClose(handle), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shortages, PortHandleShortage,
                         ::testing::Values(PortShortage{3, 4, 4}, // inputs do not fit
                                           PortShortage{6, 4, 4}, // outputs do not fit
                                           PortShortage{0, 1, 0}, // a full table
                                           PortShortage{2, 2, 1}),
                         [](const auto &info) {
                             // The numbers make the test name, such as 3Free4In4Out, so two cases
                             // must not be equal.
                             const PortShortage &c = info.param;
                             return std::to_string(c.free) + "Free" + std::to_string(c.inputs) +
                                    "In" + std::to_string(c.outputs) + "Out";
                         }); // the last output

} // namespace
