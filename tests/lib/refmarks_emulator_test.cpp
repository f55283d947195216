// Reference marks against the device emulator: arming the latch, passing the
// marks, reading the latched positions and clearing the latch status.
#include "emulator_channel_fixture.h"

using tavosim::DeviceModel;

namespace {

constexpr uint16_t kRef1Latched = 1u << 0;
constexpr uint16_t kRef2Latched = 1u << 1;
constexpr uint16_t kDcRefValid = 1u << 2;

class RefMarksOnEmulator : public EmulatorChannelTest {
protected:
    // The five outputs of TavoGetEncoderData that the tests look at; ReadLatch drops the other
    // four.
    struct Latch {
        uint16_t Status = 0;
        int64_t Position = 0, Ref1 = 0, Ref2 = 0, DcRef = 0;
    };

    // Takes status, counter and latched positions from a single call. The check is an EXPECT
    // because gtest's ASSERT macros return without a value, which a function with a result does
    // not allow.
    Latch ReadLatch(int axis)
    {
        Latch l;
        uint16_t a = 0, b = 0;
        uint32_t ts = 0, tc = 0;
        EXPECT_EQ(TavoGetEncoderData(axes[axis], &l.Status, &l.Position, &l.Ref1, &l.Ref2, &l.DcRef,
                                     &ts, &tc, &a, &b),
                  0u);
        return l;
    }

    int32_t Active(int axis)
    {
        // Starts at -1, so a call that writes nothing cannot pass for armed (1) or idle (0).
        int32_t active = -1;
        EXPECT_EQ(TavoGetRefActive(axes[axis], &active), 0u);
        return active;
    }
};

TEST_F(RefMarksOnEmulator, TheFirstMarkPassedIsLatchedOnce)
{
    // The scale's first mark is at 4096 counts.
    MoveTo(0, 1000);
    ASSERT_EQ(TavoClearCounter(axes[0]), 0u); // the counter shows 0 at scale 1000
    ASSERT_EQ(TavoStartRef(axes[0], 1), 0u);
    EXPECT_EQ(Active(0), 1);
    EXPECT_EQ(Active(1), 0);

    // The move from 1000 to 6000 crosses the mark at 4096 but stops short of the one at 8192. The
    // latch holds the counter's value at the mark, not the scale's: 4096 - 1000 = 3096.
    MoveTo(0, 6000);
    const Latch latched = ReadLatch(0);
    EXPECT_EQ(latched.Position, 5000);
    EXPECT_EQ(latched.Ref1, 4096 - 1000);
    EXPECT_EQ(latched.Status & (kRef1Latched | kRef2Latched), kRef1Latched);
    // In mode 1 a single mark completes the job and the latch disarms itself.
    EXPECT_EQ(Active(0), 0);

    // Passing the mark again without arming latches nothing new.
    MoveTo(0, 0);
    MoveTo(0, 5000);
    EXPECT_EQ(ReadLatch(0).Ref1, 4096 - 1000);

    ASSERT_EQ(TavoClearRefLatched(axes[0]), 0u);
    const Latch cleared = ReadLatch(0);
    EXPECT_EQ(cleared.Status & kRef1Latched, 0);
    EXPECT_EQ(cleared.Ref1, 0);
}

TEST_F(RefMarksOnEmulator, ModeTwoLatchesBothMarksAndClearRefStatusClearsAll)
{
    // The counter is not cleared in this test, so the latched values are the plain scale
    // positions.
    ASSERT_EQ(TavoStartRef(axes[2], 2), 0u);
    EXPECT_EQ(Active(2), 1);
    MoveTo(2, 5000); // past the first mark only
    // Mode 2 stays armed until the second mark has been passed as well.
    EXPECT_EQ(Active(2), 1);
    MoveTo(2, 9000); // and past the second
    const Latch both = ReadLatch(2);
    EXPECT_EQ(both.Ref1, 4096);
    EXPECT_EQ(both.Ref2, 8192);
    EXPECT_EQ(both.Status & (kRef1Latched | kRef2Latched | kDcRefValid),
              kRef1Latched | kRef2Latched | kDcRefValid);
    EXPECT_EQ(Active(2), 0);

    // Unlike TavoClearRefLatched, this call also resets the second mark and the DcRef value with
    // its valid bit.
    ASSERT_EQ(TavoClearRefStatus(axes[2]), 0u);
    const Latch cleared = ReadLatch(2);
    EXPECT_EQ(cleared.Status & (kRef1Latched | kRef2Latched | kDcRefValid), 0);
    EXPECT_EQ(cleared.Ref1, 0);
    EXPECT_EQ(cleared.Ref2, 0);
    EXPECT_EQ(cleared.DcRef, 0);
}

TEST_F(RefMarksOnEmulator, AStoppedLatchLatchesNothing)
{
    ASSERT_EQ(TavoStartRef(axes[1], 1), 0u);
    ASSERT_EQ(TavoStopRef(axes[1]), 0u);
    EXPECT_EQ(Active(1), 0);
    // Far enough to cross both marks, so a latch still armed would show up in the status.
    MoveTo(1, 10000);
    const Latch l = ReadLatch(1);
    EXPECT_EQ(l.Status & (kRef1Latched | kRef2Latched), 0);
    EXPECT_EQ(l.Ref1, 0);
}

TEST_F(RefMarksOnEmulator, TheLatchOfAnAbsentAxisCannotBeArmed)
{
    // The axis vanishes after its handle was made, so the handle itself is still good and the
    // refusal concerns the latch request.
    emu.withModel(
        [](DeviceModel &m) { m.state.axes[2].cfg.interface = tavosim::AxisInterface::Absent; });
    EXPECT_EQ(TavoStartRef(axes[2], 1), Tavo_ParamInvalid);
    EXPECT_EQ(Active(2), 0);
    // The same code with another cause: axis 0 is present, but 3 is not a mode.
    EXPECT_EQ(TavoStartRef(axes[0], 3), Tavo_ParamInvalid);
    EXPECT_EQ(Active(0), 0);
}

} // namespace
