// Axis functions against the device emulator: configuring an input, moving
// the axis and reading positions and channel data that agree with the
// device's model, the error clears on both kinds of input, and the supply
// check of TavoInitAxis.
#include "emulator_channel_fixture.h"
#include "tavosim/commands.h"

namespace cmd = tavosim::cmd;

using tavosim::DeviceModel;

namespace {

using AxesOnEmulator = EmulatorChannelTest;

// The flags follow from the arguments: 9 in bits 8 to 11 (0x900), second value 1 (0x1), third
// value 2 (0x20000), sixth value 1 (0x8000) and ninth value 1 (0x400000), together 0x428901. The
// eighth value, being 1, leaves 0x200000 unset.
TEST_F(AxesOnEmulator, InitAxisConfiguresTheInputOfItsAxis)
{
    ASSERT_EQ(TavoInitAxis(axes[2], 9, 1, 2, 0xCAFEF00D, 0x12345678, 1, 0, 1, 1, 77), 0u);
    const auto input =
        FromModel<tavosim::AxisState>([](DeviceModel &m) { return m.state.axes[2]; });
    EXPECT_EQ(input.inputFlags, 0x428901u);
    EXPECT_EQ(input.inputValue1, 0xCAFEF00Du);
    // Only the low 16 bits of 0x12345678 fit into the request.
    EXPECT_EQ(input.inputValue2, 0x5678u);
    EXPECT_EQ(input.inputValue3, 77u);
    // Axis 0 shows that the configuration went to the addressed input alone.
    const auto untouched =
        FromModel<uint32_t>([](DeviceModel &m) { return m.state.axes[0].inputFlags; });
    EXPECT_EQ(untouched, 0u);
}

// Axis 1 has a serial encoder and axis 0 does not, so the two passes cover both ways of clearing.
// The clear uses mask 0x0C: 0x0E becomes 0x02, which leaves the lost trigger bit standing, while
// all three latch bits go.
TEST_F(AxesOnEmulator, InitAxisClearsEncoderErrorsAndLatchesOnEitherKindOfInput)
{
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        emu.withModel([&](DeviceModel &m) {
            m.state.axes[axis].errorMask = 0x0E; // lost trigger, signal, message
            m.state.axes[axis].latchBits = 0x07;
        });
        ASSERT_EQ(TavoInitAxis(axes[axis], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0u);
        const auto state =
            FromModel<tavosim::AxisState>([&](DeviceModel &m) { return m.state.axes[axis]; });
        EXPECT_EQ(state.errorMask, 0x02); // the encoder errors only
        EXPECT_EQ(state.latchBits, 0);
    }
}

// Positions count from the last clear. After clearing at -123456 the same place reads 0, and
// moving to -118456 reads 5000. The status word is compared with the model's because it is
// computed there and not fixed by the test.
TEST_F(AxesOnEmulator, PositionsFollowTheAxisAndItsCounter)
{
    uint16_t status = 0;
    int64_t position = 0;
    MoveTo(0, -123456);
    ASSERT_EQ(TavoGetPosition(axes[0], &status, &position), 0u);
    EXPECT_EQ(position, -123456);
    EXPECT_EQ(status, FromModel<uint16_t>([](DeviceModel &m) { return m.statusWord(0); }));

    ASSERT_EQ(TavoClearCounter(axes[0]), 0u);
    ASSERT_EQ(TavoGetPosition(axes[0], &status, &position), 0u);
    EXPECT_EQ(position, 0);

    MoveTo(0, -123456 + 5000);
    ASSERT_EQ(TavoGetPosition(axes[0], &status, &position), 0u);
    EXPECT_EQ(position, 5000);
    const auto counter =
        FromModel<int64_t>([](DeviceModel &m) { return m.state.axes[0].counter(); });
    EXPECT_EQ(position, counter);

    double units = 0;
    ASSERT_EQ(TavoIncrPosToDouble(position, &units), 0u);
    EXPECT_DOUBLE_EQ(units, 5000.0 / 4096.0);
}

// The axis moves while the call is under way, so no exact value can be expected. The ramp falls,
// which makes the model's counter before the call the upper bound and the one after it the lower
// bound. Equality is allowed, since two readings may fall on the same count.
TEST_F(AxesOnEmulator, AMovingAxisIsReadBetweenTheModelsPositionsBeforeAndAfter)
{
    emu.withModel([](DeviceModel &m) {
        m.state.axes[2].cfg.motion = {tavosim::MotionKind::Ramp, -40960.0, 0.0};
    });
    int64_t previous = 0;
    for (int i = 0; i < 5; ++i) {
        const auto before =
            FromModel<int64_t>([](DeviceModel &m) { return m.state.axes[2].counter(); });
        uint16_t status = 0;
        int64_t position = 0;
        ASSERT_EQ(TavoGetPosition(axes[2], &status, &position), 0u);
        const auto after =
            FromModel<int64_t>([](DeviceModel &m) { return m.state.axes[2].counter(); });
        EXPECT_LE(position, before);
        EXPECT_GE(position, after);
        // The first pass has no earlier reading to compare with; from then on positions must not
        // rise.
        if (i > 0) {
            EXPECT_LE(position, previous);
        }
        previous = position;
    }
}

TEST_F(AxesOnEmulator, EncoderDataAgreesWithTheModel)
{
    MoveTo(0, 77777);
    uint16_t status = 0, signalA = 0, signalB = 0;
    // The reference positions start at 1, so that the zeros expected below prove they were
    // written.
    int64_t position = 0, ref1 = 1, ref2 = 1, dcRef = 1;
    uint32_t timestamp = 0, triggers = 1;
    ASSERT_EQ(TavoGetEncoderData(axes[0], &status, &position, &ref1, &ref2, &dcRef, &timestamp,
                                 &triggers, &signalA, &signalB),
              0u);
    struct Expected {
        uint16_t Status, SignalA, SignalB;
        uint32_t Triggers;
    };
    // All expected values are taken in one visit to the model. The trigger count is cut to 16 bits
    // because the reply carries it in two bytes, although the caller gets it in a 32-bit variable.
    const auto e = FromModel<Expected>([](DeviceModel &m) {
        return Expected{m.statusWord(0), m.signalA(0), m.signalB(0),
                        static_cast<uint32_t>(m.triggerCount(tavosim::Clock::now()) & 0xFFFF)};
    });
    EXPECT_EQ(position, 77777);
    EXPECT_EQ(status, e.Status);
    EXPECT_EQ(signalA, e.SignalA);
    EXPECT_EQ(signalB, e.SignalB);
    EXPECT_EQ(triggers, e.Triggers);
    EXPECT_EQ(ref1, 0);
    EXPECT_EQ(ref2, 0);
    EXPECT_EQ(dcRef, 0);
}

// The device refuses single readings of channel data while its timer trigger is on; the library
// turns that answer into an error code of its own.
TEST_F(AxesOnEmulator, EncoderDataIsRefusedWhileTheTimerTriggers)
{
    emu.withModel([](DeviceModel &m) { m.state.timerTrigger = true; });
    uint16_t status = 0, signalA = 0, signalB = 0;
    int64_t position = 0, ref1 = 0, ref2 = 0, dcRef = 0;
    uint32_t timestamp = 0, triggers = 0;
    EXPECT_EQ(TavoGetEncoderData(axes[1], &status, &position, &ref1, &ref2, &dcRef, &timestamp,
                                 &triggers, &signalA, &signalB),
              Tavo_TimerTrgEn);
}

// Each call removes its own bits and leaves the others: 0x0F loses 0x01 for the supply, then 0x02
// for the lost trigger, then 0x0C for the encoder errors. The order matters to the expected
// values, as each step starts from what the previous one left.
TEST_F(AxesOnEmulator, ErrorClearsReachTheirErrorBits)
{
    auto errors = [&](int axis) {
        return FromModel<uint8_t>([&](DeviceModel &m) { return m.state.axes[axis].errorMask; });
    };
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        emu.withModel([&](DeviceModel &m) { m.state.axes[axis].errorMask = 0x0F; });
        EXPECT_EQ(TavoClearPowerSupplyError(axes[axis]), 0u);
        EXPECT_EQ(errors(axis), 0x0E);
        EXPECT_EQ(TavoClearLostTriggerError(axes[axis]), 0u);
        EXPECT_EQ(errors(axis), 0x0C);
        EXPECT_EQ(TavoClearEncoderErrors(axes[axis]), 0u);
        EXPECT_EQ(errors(axis), 0x00);
    }
    // The serial encoder's message exists on a serial input only.
    emu.withModel(
        [](DeviceModel &m) { m.state.axes[0].errorMask = m.state.axes[1].errorMask = 0x08; });
    // On the input of axis 0 the call fails and the message bit stays, so the error is not just
    // reported but nothing was changed.
    EXPECT_EQ(TavoClearVenorErrorMsg(axes[0]), Tavo_InvChannel);
    EXPECT_EQ(errors(0), 0x08);
    EXPECT_EQ(TavoClearVenorErrorMsg(axes[1]), 0u);
    EXPECT_EQ(errors(1), 0x00);
}

// A missing supply is not an error to TavoInitAxis, which returns 0 either way. Whether it
// configured the input can therefore be seen only from the logged requests and the model's flags.
TEST_F(AxesOnEmulator, InitAxisSendsNoInputConfigWithoutAWorkingSupply)
{
    ASSERT_EQ(TavoSetPowerSupply(axes[0], 0), 0u);
    // Drops the request of TavoSetPowerSupply, so the log holds just what TavoInitAxis sends.
    emu.device().clearLog();
    EXPECT_EQ(TavoInitAxis(axes[0], 3, 1, 0, 1, 2, 0, 0, 1, 0, 3), 0u);
    EXPECT_EQ(Requests(), (std::vector<Sent>{{cmd::GetEncSupplyStatus, {}}}));
    EXPECT_EQ(FromModel<uint32_t>([](DeviceModel &m) { return m.state.axes[0].inputFlags; }), 0u);

    // Supply on, but in error: still nothing but the query.
    ASSERT_EQ(TavoSetPowerSupply(axes[0], 1), 0u);
    emu.withModel([](DeviceModel &m) { m.state.axes[0].errorMask = 0x01; });
    emu.device().clearLog();
    EXPECT_EQ(TavoInitAxis(axes[0], 3, 1, 0, 1, 2, 0, 0, 1, 0, 3), 0u);
    EXPECT_EQ(Requests(), (std::vector<Sent>{{cmd::GetEncSupplyStatus, {}}}));

    // With the error bit gone the same call goes through: first value 3 gives 0x300, second value
    // 1 gives 0x1.
    ASSERT_EQ(TavoClearPowerSupplyError(axes[0]), 0u);
    EXPECT_EQ(TavoInitAxis(axes[0], 3, 1, 0, 1, 2, 0, 0, 1, 0, 3), 0u);
    EXPECT_EQ(FromModel<uint32_t>([](DeviceModel &m) { return m.state.axes[0].inputFlags; }),
              0x301u);
}

} // namespace
