// Display settings and readouts against the device emulator: settings change
// the LCD record and are refused for values the device does not have; the
// readouts follow the device's state.
#include "emulator_channel_fixture.h"

#include <string>

namespace {

// Changes display settings on an emulated device and checks them in the device's LCD record, not
// just by the returned result. Each call of Lcd fetches the record anew, so it has to follow the
// call whose effect is checked. The remaining tests change the emulated device itself and compare
// what the readout functions return with its state or with the same record.
class DisplayOnEmulator : public EmulatorChannelTest {
protected:
    std::string Lcd()
    {
        uint8_t buffer[100] = {};
        int32_t length = 0;
        EXPECT_EQ(TavoGet_LCD_Data(conn, buffer, sizeof buffer, &length), 0u);
        // The string has 48 characters whatever length was reported, so the fixed positions used
        // by the tests stay in range even after a failed call.
        return std::string(reinterpret_cast<const char *>(buffer), 48);
    }
};

TEST_F(DisplayOnEmulator, SettingsShowInTheRecord)
{
    // At is the setting's position in the record, Bad the first value the device refuses.
    struct {
        const char *Name;
        uint32_t (*Set)(int32_t, int32_t);
        size_t At;
        int32_t Bad;
    } const cases[] = {
        {"Set_Linear_Units", TavoSet_Linear_Units, 20, 2},
        {"Set_Datum", TavoSet_Datum, 22, 2},
        {"Set_Meas_Display", TavoSet_Meas_Display, 24, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Lcd()[c.At], '0');
        ASSERT_EQ(c.Set(conn, 0x101), 0u); // the low byte: 1
        EXPECT_EQ(Lcd()[c.At], '1');
        EXPECT_EQ(c.Set(conn, c.Bad), Tavo_CantChangeMod);
        // A refused value must leave the earlier setting in place.
        EXPECT_EQ(Lcd()[c.At], '1');
        ASSERT_EQ(c.Set(conn, 0), 0u);
        EXPECT_EQ(Lcd()[c.At], '0');
    }
    // The limits differ by setting: 3 is the last measuring mode and 2 the last angular unit.
    EXPECT_EQ(TavoSet_MeasMode(conn, 3), 0u);
    EXPECT_EQ(TavoSet_MeasMode(conn, 4), Tavo_CantChangeMod);
    EXPECT_EQ(TavoSet_Angular_Units(conn, 2), 0u);
    EXPECT_EQ(TavoSet_Angular_Units(conn, 3), Tavo_CantChangeMod);
}

TEST_F(DisplayOnEmulator, DisplayModeIsSetAndReadBack)
{
    for (int32_t mode : {2, 4, 0}) {
        ASSERT_EQ(TavoSet_Display_Mode(conn, mode), 0u);
        int32_t read = -1;
        ASSERT_EQ(TavoGet_Display_Mode(conn, &read), 0u);
        EXPECT_EQ(read, mode);
        // The record holds the mode as a digit character, so mode 4 appears as '4'.
        EXPECT_EQ(Lcd()[26], '0' + mode);
    }
    EXPECT_EQ(TavoSet_Display_Mode(conn, 5), Tavo_CantChangeMod);
}

TEST_F(DisplayOnEmulator, CompensationCannotBeEnabledTwice)
{
    EXPECT_EQ(TavoEnable_TmpCompensation(conn, 1), 0u);
    EXPECT_EQ(TavoEnable_TmpCompensation(conn, 1), Tavo_TmpCmpEn);
    // The refused second call must not have switched compensation off.
    EXPECT_NE(Lcd()[35], '0');
    EXPECT_EQ(TavoEnable_TmpCompensation(conn, 0), 0u);
    // A value other than 0 or 1 is a parameter error here, not the Tavo_CantChangeMod of the other
    // settings.
    EXPECT_EQ(TavoEnable_TmpCompensation(conn, 2), Tavo_ParamInvalid);
}

TEST_F(DisplayOnEmulator, AxesAreDescribedAsConfigured)
{
    uint32_t count = 0;
    ASSERT_EQ(TavoGetNumberOfConnectedAxis(conn, &count), 0u);
    EXPECT_EQ(count, 3u);
    const int32_t interfaces[3] = {1, 2, 1}; // axis 1 is a serial encoder
    for (int axis = 0; axis < 3; ++axis) {
        int32_t interfaceType = 0, encoderType = 0, kind = 0;
        ASSERT_EQ(TavoGetAxisInfo(axes[axis], &interfaceType, &encoderType, &kind), 0u);
        EXPECT_EQ(interfaceType, interfaces[axis]);
        EXPECT_EQ(encoderType, 1);
        EXPECT_EQ(kind, 1);
    }
    // The axis disappears while the connection is open, so the calls below pass only if they
    // reflect the device's present state.
    emu.withModel([](tavosim::DeviceModel &m) {
        m.state.axes[2].cfg.interface = tavosim::AxisInterface::Absent;
    });
    int32_t interfaceType = 0, encoderType = 0, kind = 0;
    EXPECT_EQ(TavoGetAxisInfo(axes[2], &interfaceType, &encoderType, &kind), Tavo_InvChannel);
    // The interface type is filled in even though the call fails: 255 stands for the absent axis.
    EXPECT_EQ(interfaceType, 255);
    ASSERT_EQ(TavoGetNumberOfConnectedAxis(conn, &count), 0u);
    EXPECT_EQ(count, 2u);
}

TEST_F(DisplayOnEmulator, ReadoutsFollowTheDevice)
{
    emu.setInputLevel(2, true);
    uint8_t levels[16] = {};
    ASSERT_EQ(TavoReadInputs(conn, levels), 0u);
    EXPECT_EQ(levels[2], 1);
    EXPECT_EQ(levels[0], 0);
    ASSERT_EQ(TavoReadOutputs(conn, levels), 0u);
    EXPECT_EQ(levels[0], 0);

    int16_t status = -1;
    int64_t temperature = 0;
    ASSERT_EQ(TavoGetTemperature(conn, &status, &temperature), 0u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(temperature, 83968);

    // The move comes before both readouts, so the position and the record show the same state.
    MoveTo(0, 3 * 4096);
    uint8_t shown[24] = {};
    ASSERT_EQ(TavoGetDisplayedPosition(conn, shown), 0u);
    const std::string record = Lcd();
    // The first 12 characters of the position are those at 5 to 16 of the record.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(shown), 12), record.substr(5, 12));

    uint8_t bar[16] = {}, indicators[16] = {};
    ASSERT_EQ(TavoReadStatusBar(conn, bar), 0u);
    ASSERT_EQ(TavoReadStatusIndicator(conn, indicators), 0u);
    // The status bar carries the record's character code, not a number: '0' or '1' for the linear
    // unit.
    EXPECT_EQ(bar[4], static_cast<uint8_t>(record[20])); // the unit box
    EXPECT_EQ(indicators[8], static_cast<uint8_t>(record[46]));
}

} // namespace
