// Axes, positions, channel data, reference latches, error clearing,
// triggers and timestamps.
#include <tavolink.h>

#include "emu_fixture.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;

// One axis of each sort: X1 stays incremental, X2 is a Venor22 input and the third is absent.
tavosim::DeviceConfig MixedAxes()
{
    tavosim::DeviceConfig c = StillConfig();
    c.axes[1].interface = tavosim::AxisInterface::Venor22;
    c.axes[2].interface = tavosim::AxisInterface::Absent;
    return c;
}

class AxesTest : public EmulatorTest {
protected:
    // The configuration goes through the base constructor because the emulator is started there.
    AxesTest() : EmulatorTest(MixedAxes()) {}
};

TEST_F(AxesTest, AxisInfoAndCount)
{
    // Commands number the axes from 1, the configuration from 0, so axis 1 here is axes[0].
    EXPECT_EQ(payload(cmd::GetAxisInfo, {1}), (Bytes{1, 1, 1}));
    EXPECT_EQ(payload(cmd::GetAxisInfo, {2})[0], 3);
    // The absent axis is answered like a number that does not exist: 255 and zeros.
    EXPECT_EQ(payload(cmd::GetAxisInfo, {3}), (Bytes{255, 0, 0}));
    EXPECT_EQ(payload(cmd::GetAxisInfo, {0}), (Bytes{255, 0, 0}));
    EXPECT_EQ(tavosim::GetU32(payload(cmd::GetNumberAxis), 0), 2u);
}

TEST_F(AxesTest, PositionAndCounterClear)
{
    Bytes p = payload(cmd::GetPosition, {1});
    ASSERT_EQ(p.size(), 8u);
    // The position follows a 16-bit status word, so it starts at offset 2. X1 starts at 4096 * 10
    // = 40960 counts.
    EXPECT_EQ(tavosim::GetPos48(p, 2), 40960);
    // This command takes a bit mask, not an axis number: 1 is X1, 4 is the third axis and 8
    // matches no axis.
    EXPECT_EQ(status8(cmd::ClrPosCounter, {1}), 0);
    EXPECT_EQ(tavosim::GetPos48(payload(cmd::GetPosition, {1}), 2), 0);
    EXPECT_EQ(status8(cmd::ClrPosCounter, {4}), 1); // absent axis
    EXPECT_EQ(status8(cmd::ClrPosCounter, {8}), 1);
    for (uint8_t bad : {0, 3, 4}) {
        // A refusal carries a 4-byte status in place of the 8-byte position, so the size tells the
        // two apart. Here 3 and 4 are axis numbers, not mask bits.
        Bytes s = payload(cmd::GetPosition, {bad});
        ASSERT_EQ(s.size(), 4u) << int(bad);
        EXPECT_EQ(tavosim::GetU32(s, 0), Tavo_InvChannel);
    }
}

TEST_F(AxesTest, ChannelDataLayoutAndRefusals)
{
    Bytes d = payload(cmd::GetEncChannelData, {1});
    // The tests of this file read the trigger counter at 0, status at 2, position at 4, timestamp
    // at 10 and three reference values at 14, 20 and 26.
    ASSERT_EQ(d.size(), 36u);
    EXPECT_EQ(tavosim::GetPos48(d, 4), 40960);
    EXPECT_EQ(status8(cmd::GetEncChannelData, {3}), 1);
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
    EXPECT_EQ(status8(cmd::GetEncChannelData, {1}), 2);
    // The timer trigger has to go off first, because the external trigger is refused while it is
    // on.
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {0}), 0);
    ASSERT_EQ(status8(cmd::EnDisExtTrig, {1}), 0);
    EXPECT_EQ(status8(cmd::GetEncChannelData, {1}), 3);
}

// Timer and external trigger exclude each other in both directions. A software trigger is refused
// under either, with 1 for the timer and 2 for the external one.
TEST_F(AxesTest, TriggerRefusals)
{
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {1}), 0);
    EXPECT_EQ(status8(cmd::EnDisExtTrig, {1}), 1);
    EXPECT_EQ(status8(cmd::SoftwareTrigger, {0}), 1);
    ASSERT_EQ(status8(cmd::EnDisTimerTrig, {0}), 0);
    ASSERT_EQ(status8(cmd::EnDisExtTrig, {1}), 0);
    EXPECT_EQ(status8(cmd::EnDisTimerTrig, {1}), 1);
    EXPECT_EQ(status8(cmd::SoftwareTrigger, {0}), 2);
    ASSERT_EQ(status8(cmd::EnDisExtTrig, {0}), 0);
    EXPECT_EQ(status8(cmd::SoftwareTrigger, {0}), 0);
    EXPECT_EQ(status8(cmd::SetTriggerPeriod, U32(0)), 1);
    EXPECT_EQ(status8(cmd::SetTriggerPeriod, U32(2500)), 0);
    EXPECT_EQ(tavosim::GetU32(payload(cmd::GetTimerTriggerPeriod), 0), 2500u);
    EXPECT_EQ(payload(cmd::GetTriggerTicks).size(), 1u);
}

TEST_F(AxesTest, TriggerCounterCountsAndResets)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(status8(cmd::SoftwareTrigger, {0}), 0);
    EXPECT_EQ(tavosim::GetU16(payload(cmd::GetEncChannelData, {1}), 0), 3u);
    // A length of 12 is the bare frame header, so the answer has no payload.
    EXPECT_EQ(call(cmd::ResetTriggerCount).length, 12u);
    EXPECT_EQ(tavosim::GetU16(payload(cmd::GetEncChannelData, {1}), 0), 0u);
    // the external trigger input counts rising edges
    ASSERT_EQ(status8(cmd::EnDisExtTrig, {1}), 0);
    // High, low, high gives two rising edges; the falling edge between them is not counted, hence
    // the 2 below.
    emu->setInputLevel(0, true);
    emu->setInputLevel(0, false);
    emu->setInputLevel(0, true);
    // Channel data is refused while the external trigger is on. Switching it off keeps the count.
    ASSERT_EQ(status8(cmd::EnDisExtTrig, {0}), 0);
    EXPECT_EQ(tavosim::GetU16(payload(cmd::GetEncChannelData, {1}), 0), 2u);
}

TEST_F(AxesTest, TimestampPeriodAndSwitch)
{
    EXPECT_EQ(status8(cmd::SetTimestampPeriod, U32(0)), 1);
    // The period is in microseconds. A full second leaves the counter at 0 when it is read right
    // after the reset.
    EXPECT_EQ(status8(cmd::SetTimestampPeriod, U32(1000000)), 0); // one count a second
    EXPECT_EQ(call(cmd::ResetTimestCount).length, 12u);
    EXPECT_EQ(tavosim::GetU32(payload(cmd::GetEncChannelData, {1}), 10), 0u);
    // The axis comes first and the switch second, so {3, 1} fails for the absent axis and {1, 2}
    // for a switch that is neither 0 nor 1.
    EXPECT_EQ(status32(cmd::EnDisTimestamp, {3, 1}), Tavo_InvChannel);
    EXPECT_EQ(status32(cmd::EnDisTimestamp, {1, 2}), Tavo_ParamInvalid);
    EXPECT_EQ(status32(cmd::EnDisTimestamp, {1, 0}), 0u);
    EXPECT_EQ(status8(cmd::EnDisIncrInpTerm, {1}), 0);
    EXPECT_EQ(status8(cmd::EnDisIncrInpTerm, {2}), 1);
}

TEST_F(AxesTest, ErrorClearingByInputType)
{
    model([](tavosim::DeviceModel &m) {
        // Sets the four low error bits on both axes. The request mask 12 covers bits 2 and 3, and
        // mask 1 the supply error.
        m.state.axes[0].errorMask = 0x0F;
        m.state.axes[1].errorMask = 0x0F;
    });
    EXPECT_EQ(status32(cmd::ClrVenorEncErrors, {1, 12}), Tavo_InvChannel); // X1 is incremental
    EXPECT_EQ(status32(cmd::ClrIncrEncErrors, {1, 12}), 0u);
    EXPECT_EQ(status32(cmd::ClrVenorEncErrors, {1, 1}), 0u); // supply error: any input
    EXPECT_EQ(status32(cmd::ClrIncrEncErrors, {2, 12}), Tavo_InvChannel);
    EXPECT_EQ(status32(cmd::ClrVenorEncErrors, {2, 12}), 0u);
    EXPECT_EQ(status32(cmd::ClrVenorEncErrors, {3, 1}), Tavo_InvChannel);
    // The error bits appear in the high byte of the status word. X1 had 0x0F cleared by 12 and 1,
    // leaving 0x02 and so 0x0200.
    EXPECT_EQ(tavosim::GetU16(payload(cmd::GetPosition, {1}), 0), 0x0200u); // lost trigger left
    // X2 was cleared by 12 alone, so 0x03 is left and reads as 0x0300.
    EXPECT_EQ(tavosim::GetU16(payload(cmd::GetPosition, {2}), 0), 0x0300u);
}

TEST_F(AxesTest, InputConfigStoresTheConfiguration)
{
    // The axis comes first, then three flag bytes with the lowest first: 02 00 20 is 0x200002.
    // Values of 4, 2 and 4 bytes follow.
    Bytes req = {1, 0x02, 0x00, 0x20};
    tavosim::PutU32(req, 77);
    tavosim::PutU16(req, 5);
    tavosim::PutU32(req, 99);
    EXPECT_EQ(status32(cmd::InputConfig, req), 0u);
    req[0] = 3;
    EXPECT_EQ(status32(cmd::InputConfig, req), Tavo_InvChannel);
    model([](tavosim::DeviceModel &m) {
        EXPECT_EQ(m.state.axes[0].inputFlags, 0x200002u);
        EXPECT_EQ(m.state.axes[0].inputValue1, 77u);
        EXPECT_EQ(m.state.axes[0].inputValue2, 5u);
        EXPECT_EQ(m.state.axes[0].inputValue3, 99u);
    });
}

// A ramp over the marks: X1 starts at 0 and moves 1000 units a second,
// marks at 300 and 600 units.
constexpr int64_t kMark1 = 4096 * 300, kMark2 = 4096 * 600;

// At 4096000 counts a second the axis passes the marks 0.3 s and 0.6 s after its start, so a test
// has to arm the latch within the first 0.3 s.
tavosim::DeviceConfig RampConfig()
{
    tavosim::DeviceConfig c = StillConfig();
    c.axes[0].start = 0;
    c.axes[0].motion = {tavosim::MotionKind::Ramp, 4096000.0, 0};
    c.axes[0].refMark1 = kMark1;
    c.axes[0].refMark2 = kMark2;
    c.axes[0].refMarkKind = 2;
    return c;
}

class RefTest : public EmulatorTest {
protected:
    RefTest() : EmulatorTest(RampConfig()) {}
};

TEST_F(RefTest, ArmedLatchCatchesThePassedMark)
{
    EXPECT_EQ(status8(cmd::EnableRefPosLatch, {0, 0}), 1);
    // Mask 4 arms only the third axis and is disarmed again, so X1 is still unarmed for the real
    // run.
    EXPECT_EQ(status8(cmd::EnableRefPosLatch, {4, 0}), 0);
    EXPECT_EQ(status8(cmd::DisableRefPosLatch, {4}), 0);
    model([](tavosim::DeviceModel &m) {
        // Puts the counter's zero at wherever the ramp is now. This makes the offset differ from
        // run to run, so it is read back below.
        m.state.axes[0].zeroOffset = m.state.axes[0].raw; // clear the counter now
    });
    ASSERT_EQ(status8(cmd::EnableRefPosLatch, {1, 1}), 0);
    EXPECT_EQ(status8(cmd::GetRefPosLatchStat), 1);
    // The axis passes both marks within 0.6 s; each command moves the model on.
    Bytes d;
    // Both marks are due well within a second; the limit only keeps a latch that never fires from
    // looping forever.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    do {
        d = payload(cmd::GetEncChannelData, {1});
        ASSERT_EQ(d.size(), 36u);
    } while ((tavosim::GetU16(d, 2) & 0x7) != 0x7 && std::chrono::steady_clock::now() < deadline);
    // The loop also ends on the deadline, so the bits are checked once more.
    EXPECT_EQ(tavosim::GetU16(d, 2) & 0x7, 0x7u);
    int64_t offset = 0;
    model([&](tavosim::DeviceModel &m) { offset = m.state.axes[0].zeroOffset; });
    // Latched positions are relative to the cleared counter: with an offset of 20480, the first
    // mark at 1228800 reads 1208320.
    EXPECT_EQ(tavosim::GetPos48(d, 14), kMark1 - offset);
    EXPECT_EQ(tavosim::GetPos48(d, 20), kMark2 - offset);
    EXPECT_EQ(tavosim::GetPos48(d, 26), -offset);
    // The latch disarms itself once it has caught the marks.
    EXPECT_EQ(status8(cmd::GetRefPosLatchStat), 0);
    EXPECT_EQ(status32(cmd::ClrRefLatchStatus, {1, 7}), 0u);
    EXPECT_EQ(tavosim::GetU16(payload(cmd::GetEncChannelData, {1}), 2) & 0x7, 0u);
}

} // namespace
