// Keys, mode commands and the LCD record against the device emulator: what a
// key press changes in the record, a locked keypad, keys sent too fast and
// the reference-mark evaluation.
#include "emulator_channel_fixture.h"

#include <string>

namespace {

using namespace std::chrono_literals;

// Each test sends keys or commands through the library and then reads the display back with
// TavoGet_LCD_Data, so an assertion sees the effect of every call before it. State the library
// cannot set, such as the key interval or an axis error, goes in through emu.withModel.
class FrontPanelOnEmulator : public EmulatorChannelTest {
protected:
    void SetUp() override
    {
        EmulatorChannelTest::SetUp();
        // Keys as fast as the test sends them, unless a test says otherwise.
        emu.withModel([](tavosim::DeviceModel &m) { m.config.minKeyInterval = 0ms; });
    }

    std::string Lcd()
    {
        // The reported length is that of the device's record, even when the copy was cut. A length
        // of at most 100 therefore means that the whole record is in the buffer.
        uint8_t buffer[100] = {};
        int32_t length = 0;
        EXPECT_EQ(TavoGet_LCD_Data(conn, buffer, sizeof buffer, &length), 0u);
        EXPECT_GE(length, 47);
        EXPECT_LE(length, 100);
        return std::string(reinterpret_cast<const char *>(buffer), static_cast<size_t>(length));
    }

    // The value field: twelve characters from offset 5, right-aligned. The entry 12.5 comes back
    // as eight blanks and four characters.
    std::string Shown() { return Lcd().substr(5, 12); }
};

TEST_F(FrontPanelOnEmulator, TheRecordIsADisplayRecord)
{
    const std::string record = Lcd();
    EXPECT_EQ(record.substr(0, 4), "posi");
    // A record of 47 bytes holds no NUL. In a longer one the first NUL must be byte 47, directly
    // behind the text.
    EXPECT_EQ(record.find('\0'), record.size() < 48 ? std::string::npos : 47u);
}

TEST_F(FrontPanelOnEmulator, DigitsPressedAreShownUntilTheEntryIsLeft)
{
    // Digit keys carry their own value and 12 enters the decimal point, so 1, 2, 12, 5 reads as
    // 12.5.
    for (int32_t key : {1, 2, 12, 5})
        ASSERT_EQ(TavoSetKey(conn, key), 0u) << key;
    EXPECT_EQ(Shown(), "        12.5");
    ASSERT_EQ(TavoSetKey(conn, 10), 0u); // C clears the entry
    EXPECT_EQ(Shown(), "           0");
    ASSERT_EQ(TavoSetKey(conn, 13), 0u);                     // leaves it
    // The cleared entry shows a plain 0, so a decimal point in the field tells that the entry is
    // gone.
    EXPECT_EQ(Shown().find('.') != std::string::npos, true); // the value display again
}

TEST_F(FrontPanelOnEmulator, ArrowKeysTurnTheSoftKeyPages)
{
    EXPECT_EQ(Lcd()[30], '1');
    ASSERT_EQ(TavoSetKey(conn, 16), 0u);
    EXPECT_EQ(Lcd()[30], '2');
    // 0x10F & 0xFF is 15, the counterpart of key 16: the page digit at offset 30 goes from 2 back
    // to 1.
    ASSERT_EQ(TavoSetKey(conn, 0x10F), 0u); // the low byte: arrow up
    EXPECT_EQ(Lcd()[30], '1');
}

TEST_F(FrontPanelOnEmulator, ALockedKeypadRefusesKeys)
{
    ASSERT_EQ(TavoLockKeypad(conn), 0u);
    EXPECT_EQ(TavoSetKey(conn, 1), Tavo_KeyError);
    // Offset 28 is '0' only while the keypad is free, so the lock shows in the record as well as
    // in the refused key.
    EXPECT_NE(Lcd()[28], '0');
    ASSERT_EQ(TavoReleaseKeypad(conn), 0u);
    EXPECT_EQ(TavoSetKey(conn, 1), 0u);
    EXPECT_EQ(Lcd()[28], '0');
}

TEST_F(FrontPanelOnEmulator, KeysSentTooFastAreRefused)
{
    // An hour cannot pass between two calls, so the second key is too early on any machine. The
    // first one is still accepted.
    emu.withModel([](tavosim::DeviceModel &m) { m.config.minKeyInterval = 1h; });
    EXPECT_EQ(TavoSetKey(conn, 16), 0u);
    EXPECT_EQ(TavoSetKey(conn, 16), Tavo_KeyError);
    EXPECT_EQ(Lcd()[30], '2'); // the refused key changed nothing
}

TEST_F(FrontPanelOnEmulator, ReferenceEvaluationIsSwitchedForEveryAxis)
{
    // One call on the connection has to switch all three axes, so each is asked through its own
    // handle.
    ASSERT_EQ(TavoStart_Ref(conn), 0u);
    for (int axis = 0; axis < 3; ++axis) {
        int32_t active = -1;
        ASSERT_EQ(TavoGetRefMode(axes[axis], &active), 0u);
        EXPECT_EQ(active, 1) << axis;
    }
    EXPECT_NE(Lcd()[46], '0');
    ASSERT_EQ(TavoStop_Ref(conn), 0u);
    ASSERT_EQ(TavoClear_RefStatus(conn), 0u);
    int32_t active = -1;
    ASSERT_EQ(TavoGetRefMode(axes[0], &active), 0u);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(Lcd()[46], '0');
}

TEST_F(FrontPanelOnEmulator, ACutRecordEndsInsideTheBuffer)
{
    // Left uninitialised: 19 bytes of the record and a NUL in the last place must come from the
    // call. The length still tells the full size, at least 47, which is how a caller notices the
    // cut.
    uint8_t buffer[20];
    int32_t length = 0;
    ASSERT_EQ(TavoGet_LCD_Data(conn, buffer, sizeof buffer, &length), 0u);
    EXPECT_GE(length, 47);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer), 4), "posi");
    EXPECT_EQ(buffer[19], 0);
}

TEST_F(FrontPanelOnEmulator, ClearingErrorsEndsTheErrorMessage)
{
    // Each part sets another bit on another axis and clears it with another function: 0x04 by
    // TavoClearEncoderError, 0x02 by TavoClearLostTriggerErrors, 0x01 by TavoClearError. Axis
    // index 1 is named X2 in the text.
    emu.withModel([](tavosim::DeviceModel &m) { m.state.axes[1].errorMask = 0x04; });
    char text[40] = {};
    ASSERT_EQ(TavoGetErrorMessage(conn, text, sizeof text), 0u);
    EXPECT_STREQ(text, "X2 ENCODER SIGNAL");
    ASSERT_EQ(TavoClearEncoderError(conn), 0u);
    EXPECT_EQ(TavoGetErrorMessage(conn, text, sizeof text), Tavo_NoErrorMessage);

    emu.withModel([](tavosim::DeviceModel &m) { m.state.axes[0].errorMask = 0x02; });
    ASSERT_EQ(TavoClearLostTriggerErrors(conn), 0u);
    EXPECT_EQ(TavoGetErrorMessage(conn, text, sizeof text), Tavo_NoErrorMessage);

    emu.withModel([](tavosim::DeviceModel &m) { m.state.axes[2].errorMask = 0x01; });
    ASSERT_EQ(TavoClearError(conn), 0u);
    EXPECT_EQ(TavoGetErrorMessage(conn, text, sizeof text), Tavo_NoErrorMessage);
}

TEST_F(FrontPanelOnEmulator, PresetTakesTheValueOfTheParameterList)
{
    const auto setList = [&](const std::string &list) {
        return TavoSet_ParameterList(conn, reinterpret_cast<const uint8_t *>(list.data()),
                                     static_cast<uint32_t>(list.size()));
    };
    // A list without a value is accepted as such; the missing preset shows only when
    // TavoPresetCounter needs it.
    ASSERT_EQ(setList("P01 NO VALUE\r\n#"), 0u);
    EXPECT_EQ(TavoPresetCounter(conn), Tavo_CantPreset);
    ASSERT_EQ(setList("P07 PRESET=2.5\r\n#"), 0u);
    ASSERT_EQ(TavoPresetCounter(conn), 0u);
    int16_t status = 0;
    int64_t position = 0;
    uint8_t info[24];
    ASSERT_EQ(TavoGetPositionInfo(conn, &status, &position, info), 0u);
    // One unit is 4096 steps here, so 2.5 becomes 8192 + 2048 = 10240.
    EXPECT_EQ(position, 2 * 4096 + 2048);
}

} // namespace
