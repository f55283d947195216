// Ports and the encoder supply against the device emulator: every port
// configured and read back, output levels written and input levels read,
// and the supply switched and reported.
#include "emulator_channel_fixture.h"

using tavosim::DeviceModel;

namespace {

using IoOnEmulator = EmulatorChannelTest;

// All four ports are written before the first is read back, so a write that disturbs a neighbour
// shows. The 16 patterns cover every combination: pattern 5 gives ports 0 and 2 mode 1 with
// termination 0, and ports 1 and 3 the reverse.
TEST_F(IoOnEmulator, EveryInputIsConfiguredAndReadBackAlone)
{
    for (uint32_t pattern = 0; pattern < 16; ++pattern) {
        // Port p gets mode bit p and the inverted bit as termination.
        for (int p = 0; p < 4; ++p)
            ASSERT_EQ(TavoInitInput(inputs[p], pattern >> p & 1, ~pattern >> p & 1), 0u);
        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE("pattern " + std::to_string(pattern) + " port " + std::to_string(p));
            // No flag is ever -1, so an output the call did not write fails the comparison.
            int32_t mode = -1, termination = -1, level = -1;
            ASSERT_EQ(TavoGetInputConfig(inputs[p], &mode, &termination), 0u);
            EXPECT_EQ(mode, static_cast<int32_t>(pattern >> p & 1));
            EXPECT_EQ(termination, static_cast<int32_t>(~pattern >> p & 1));
            // The mode is checked through a second function; the level is left out because this
            // test sets none.
            ASSERT_EQ(TavoReadIO(inputs[p], &mode, &level), 0u);
            EXPECT_EQ(mode, static_cast<int32_t>(pattern >> p & 1));
        }
    }
}

TEST_F(IoOnEmulator, EveryOutputIsConfiguredWrittenAndReadBackAlone)
{
    for (uint32_t pattern = 0; pattern < 16; ++pattern) {
        // Pattern 0 gives levels 3, pattern 1 gives 8, pattern 2 gives 13. The factor 5 is odd, so
        // each of the 16 level sets comes up once, and the lowest bit always differs from that of
        // the pattern. A level mistaken for a mode is therefore found.
        const uint32_t levels = (pattern * 5 + 3) & 0xF; // a second pattern, unlike the first
        for (int p = 0; p < 4; ++p) {
            ASSERT_EQ(TavoInitOutput(outputs[p], pattern >> p & 1, ~pattern >> p & 1), 0u);
            ASSERT_EQ(TavoWriteIO(outputs[p], levels >> p & 1), 0u);
        }
        for (int p = 0; p < 4; ++p) {
            SCOPED_TRACE("pattern " + std::to_string(pattern) + " port " + std::to_string(p));
            int32_t mode = -1, enable = -1, level = -1;
            ASSERT_EQ(TavoGetOutputConfig(outputs[p], &mode, &enable), 0u);
            EXPECT_EQ(mode, static_cast<int32_t>(pattern >> p & 1));
            EXPECT_EQ(enable, static_cast<int32_t>(~pattern >> p & 1));
            // Read after all four ports were written, so mode and level must both have outlasted
            // the writes to the other ports.
            ASSERT_EQ(TavoReadIO(outputs[p], &mode, &level), 0u);
            EXPECT_EQ(mode, static_cast<int32_t>(pattern >> p & 1));
            EXPECT_EQ(level, static_cast<int32_t>(levels >> p & 1));
        }
    }
}

TEST_F(IoOnEmulator, InputLevelsAreReadPerPort)
{
    // One input is high at a time. Reading a neighbour's bit would give a 1 in the wrong place or
    // miss the real one.
    for (int high = 0; high < 4; ++high) {
        for (int p = 0; p < 4; ++p)
            emu.setInputLevel(p, p == high);
        for (int p = 0; p < 4; ++p) {
            int32_t mode = -1, level = -1;
            ASSERT_EQ(TavoReadIO(inputs[p], &mode, &level), 0u);
            EXPECT_EQ(level, p == high ? 1 : 0) << "high " << high << " port " << p;
        }
    }
}

TEST_F(IoOnEmulator, WriteIOWithAnInputHandleSetsTheOutputOfItsNumber)
{
    // Index 2 sets bit 2, hence 0x4 below. The levels are taken from the model instead of
    // TavoReadIO, so the test depends on the write alone and also shows that the other three
    // outputs stay low.
    ASSERT_EQ(TavoWriteIO(inputs[2], 1), 0u);
    const auto levels = FromModel<uint32_t>([](DeviceModel &m) {
        uint32_t bits = 0;
        for (int p = 0; p < 4; ++p)
            bits |= (m.state.outputs[p].level ? 1u : 0u) << p;
        return bits;
    });
    EXPECT_EQ(levels, 0x4u);
}

TEST_F(IoOnEmulator, TheSupplyOfEachAxisIsSwitchedAndReported)
{
    // Every round writes all axes, which also switches the axis of the round before on again: with
    // off = 1, axis 0 returns to 1.
    for (int off = 0; off < 3; ++off) {
        for (int axis = 0; axis < 3; ++axis)
            ASSERT_EQ(TavoSetPowerSupply(axes[axis], axis == off ? 0 : 1), 0u);
        for (int axis = 0; axis < 3; ++axis) {
            int32_t active = -1, error = -1;
            ASSERT_EQ(TavoGetPowerSupplyStatus(axes[axis], &active, &error), 0u);
            EXPECT_EQ(active, axis == off ? 0 : 1) << "off " << off << " axis " << axis;
            // A supply switched off on purpose is not an error.
            EXPECT_EQ(error, 0);
        }
    }
}

TEST_F(IoOnEmulator, ASupplyErrorIsReportedUntilCleared)
{
    // Bit 0x01 of an axis's mask is its supply error. It is set in the model and leaves the supply
    // itself reported as active.
    emu.withModel([](DeviceModel &m) { m.state.axes[1].errorMask = 0x01; });
    int32_t active = -1, error = -1;
    ASSERT_EQ(TavoGetPowerSupplyStatus(axes[1], &active, &error), 0u);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(error, 1);
    // The error belongs to one axis, so its neighbour must stay clear.
    ASSERT_EQ(TavoGetPowerSupplyStatus(axes[0], &active, &error), 0u);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(TavoClearPowerSupplyError(axes[1]), 0u);
    ASSERT_EQ(TavoGetPowerSupplyStatus(axes[1], &active, &error), 0u);
    EXPECT_EQ(error, 0);
}

} // namespace
