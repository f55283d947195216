// The handle table: numbering, exhaustion, wrap-around and children.
#include "handles.h"
#include "tavolink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the addresses matter: the tests compare the pointers that come back and never read the
// values.
int objects[Tavo_HandleCount + 1];

// The table is process-wide, so this program owns it alone and each test
// leaves it empty.
class HandleTable : public ::testing::Test {
protected:
    // The list may hold numbers a test has already freed, so the results are ignored. A child
    // needs no entry of its own, as it goes with its parent.
    void TearDown() override
    {
        for (int32_t h : reserved)
            Tavo_FreeHandle(h);
    }
    // Tests that do not look at the object share objects[0]; one object may stand behind several
    // handles.
    int32_t Reserve(int i = 0)
    {
        int32_t h = 0;
        EXPECT_EQ(Tavo_ReserveHandle(&h, &objects[i]), 0u);
        reserved.push_back(h);
        return h;
    }
    std::vector<int32_t> reserved;
};

TEST(HandleTableBeforeSetUp, LookupsAnswerInvalidHandle)
{
    // Runs first (gtest keeps declaration order within a program).
    void *object = nullptr;
    int32_t h = 0;
    // 1 is the first number the table will give out, so it is refused here for not being reserved
    // yet, not for its range.
    EXPECT_EQ(Tavo_RetrieveHandlePtr(1, &object), Tavo_InvalidHandle);
    EXPECT_EQ(Tavo_FreeHandle(1), Tavo_InvalidHandle);
    EXPECT_EQ(Tavo_ReserveChildHandle(1, &h, &objects[0], HandleKind_Axis), Tavo_InvalidHandle);
}

TEST_F(HandleTable, NumbersRoundRobinFromOne)
{
    // The exact numbers hold because no test before this one reserves a handle successfully. A
    // reserving test placed ahead of it would shift them.
    const int32_t first = Reserve();
    const int32_t second = Reserve();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    ASSERT_EQ(Tavo_FreeHandle(first), 0u);
    // A released number comes back only after all higher ones were used.
    EXPECT_EQ(Reserve(), 3);
}

TEST_F(HandleTable, NullObjectIsNotRegistered)
{
    // A recognisable value, to show that a refused reservation leaves the caller's variable alone.
    int32_t h = 77;
    EXPECT_EQ(Tavo_ReserveHandle(&h, nullptr), Tavo_OutOfMemory);
    EXPECT_EQ(h, 77);
}

TEST_F(HandleTable, ExhaustionAndWrapAround)
{
    // Fills the table from wherever the numbering stands, so it has to wrap to reach every number
    // before the first refusal.
    int32_t h = 0;
    while (Tavo_ReserveHandle(&h, &objects[1]) == 0)
        reserved.push_back(h);
    EXPECT_EQ(reserved.size(), static_cast<size_t>(Tavo_HandleCount));
    EXPECT_EQ(Tavo_ReserveHandle(&h, &objects[1]), Tavo_OutOfMemory);
    // With a single free place left, the search must go round the full table and return exactly
    // this number.
    const int32_t freed = reserved[10];
    ASSERT_EQ(Tavo_FreeHandle(freed), 0u);
    ASSERT_EQ(Tavo_ReserveHandle(&h, &objects[1]), 0u);
    EXPECT_EQ(h, freed);
}

TEST_F(HandleTable, LookupReturnsObjectAndKind)
{
    // Parent and child get different objects, so a lookup that mixes them up is seen. A handle
    // from Tavo_ReserveHandle has the kind Connection.
    const int32_t parent = Reserve(5);
    int32_t child = 0;
    ASSERT_EQ(Tavo_ReserveChildHandle(parent, &child, &objects[6], HandleKind_Port), 0u);
    void *object = nullptr;
    HandleKind kind = HandleKind_None;
    ASSERT_EQ(Tavo_RetrieveHandlePtr(parent, &object, &kind), 0u);
    EXPECT_EQ(object, &objects[5]);
    EXPECT_EQ(kind, HandleKind_Connection);
    ASSERT_EQ(Tavo_RetrieveHandlePtr(child, &object, &kind), 0u);
    EXPECT_EQ(object, &objects[6]);
    EXPECT_EQ(kind, HandleKind_Port);
}

TEST_F(HandleTable, ChildrenDieWithTheirParent)
{
    const int32_t parent = Reserve();
    const int32_t other = Reserve();
    int32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(Tavo_ReserveChildHandle(parent, &a, &objects[2], HandleKind_Axis), 0u);
    ASSERT_EQ(Tavo_ReserveChildHandle(parent, &b, &objects[3], HandleKind_Axis), 0u);
    // This child belongs to the other parent and must survive, which shows that freeing goes by
    // parent and not by kind.
    ASSERT_EQ(Tavo_ReserveChildHandle(other, &c, &objects[4], HandleKind_Axis), 0u);
    reserved.push_back(c);
    ASSERT_EQ(Tavo_FreeHandle(parent), 0u);
    void *object = nullptr;
    EXPECT_EQ(Tavo_RetrieveHandlePtr(a, &object), Tavo_InvalidHandle);
    EXPECT_EQ(Tavo_RetrieveHandlePtr(b, &object), Tavo_InvalidHandle);
    EXPECT_EQ(Tavo_RetrieveHandlePtr(c, &object), 0u);
    // A freed number cannot take new children either.
    EXPECT_EQ(Tavo_ReserveChildHandle(parent, &a, &objects[2], HandleKind_Axis),
              Tavo_InvalidHandle);
}

TEST_F(HandleTable, NumbersOutsideTheTableAreInvalid)
{
    // One live handle keeps the table from being empty. 0 and Tavo_HandleCount + 1 lie directly
    // beside the valid range.
    Reserve();
    void *object = nullptr;
    for (int32_t h : {0, -1, Tavo_HandleCount + 1, 5000})
        EXPECT_EQ(Tavo_RetrieveHandlePtr(h, &object), Tavo_InvalidHandle) << h;
}

} // namespace
