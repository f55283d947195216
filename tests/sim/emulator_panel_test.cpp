// The front panel: keys, soft keys, mode commands, the LCD record and the
// display settings.
#include "emu_fixture.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;

// Presses panel keys and sends mode commands to the emulated device, then reads the effect back
// from the 48-character LCD record. A digit key's code is the digit itself, and the codes from 10
// on are named here. What a soft key does depends on the page showing: Soft4 sets sorting limits
// on page 1, changes units on page 2 and zeroes the display on page 3. Tests therefore start from
// the power-on page or move to another one first.
enum Key : uint8_t {
    C = 10,
    Minus = 11,
    Point = 12,
    Escape = 13,
    Enter = 14,
    Up = 15,
    Down = 16,
    Soft1 = 17,
    Soft2 = 18,
    Soft3 = 19,
    Soft4 = 20
};

class PanelTest : public EmulatorTest {
protected:
    std::string lcd()
    {
        Bytes r = payload(cmd::Get_LCD_Data);
        EXPECT_EQ(r.size(), 48u);
        return std::string(r.begin(), r.end());
    }
    std::string text() { return lcd().substr(5, 12); }
    // A failed ASSERT leaves only this helper, so the calling test runs on with the later keys
    // unsent.
    void keys(std::initializer_list<uint8_t> codes)
    {
        for (uint8_t k : codes)
            ASSERT_EQ(status8(cmd::TavoKeyCmd, {k}), 0) << "key " << int(k);
    }
    // Character 30 holds the page digit, so from power-on page(3) presses Down twice. p must be a
    // page that Down reaches, as nothing else ends the loop.
    void page(uint8_t p)
    {
        while (lcd()[30] != '0' + p)
            keys({Down});
    }
};

TEST_F(PanelTest, PowerOnRecord)
{
    const std::string r = lcd();
    EXPECT_EQ(r.substr(0, 4), "posi");
    EXPECT_EQ(r.substr(5, 12), "     10.0000");
    EXPECT_EQ(r[18], '2');
    for (int at : {20, 22, 24, 26})
        EXPECT_EQ(r[at], '0') << at;
    EXPECT_EQ(r[30], '1');
    for (int at = 38; at <= 46; ++at)
        EXPECT_EQ(r[at], '0') << at;
    EXPECT_EQ(r.find('\0'), 47u);
}

TEST_F(PanelTest, DigitsAndEnterSetTheDisplay)
{
    keys({1, 2, Point, 5});
    EXPECT_EQ(text(), "        12.5");
    EXPECT_EQ(lcd()[45], '1'); // SET while entering
    // Minus works on the entry even after its digits, and Enter then formats the value with the
    // four decimals of a millimetre display.
    keys({Minus, Enter});
    EXPECT_EQ(text(), "    -12.5000");
    EXPECT_EQ(lcd()[45], '0');
    keys({7, C, C}); // C clears the entry, a second C leaves it
    EXPECT_EQ(text(), "    -12.5000");
}

TEST_F(PanelTest, PagesUnitsDatumAndZero)
{
    keys({Down});
    EXPECT_EQ(lcd()[30], '2');
    keys({Soft4}); // mm / inch
    EXPECT_EQ(lcd()[20], '1');
    // 10 mm / 25.4 gives 0.39370, shown with five decimals instead of four.
    EXPECT_EQ(text(), "     0.39370");
    keys({Soft4, Down});
    EXPECT_EQ(lcd()[30], '3');
    keys({Soft4}); // NULLEN
    EXPECT_EQ(text(), "      0.0000");
    keys({Soft2}); // BEZUGSPUNKT: datum 2 still shows the plain value
    EXPECT_EQ(lcd()[22], '1');
    EXPECT_EQ(text(), "     10.0000");
    // Back on datum 1 the zero set above still holds, because the zeroing belonged to that datum
    // and not to datum 2.
    keys({Soft2, Up, Up});
    EXPECT_EQ(text(), "      0.0000");
    EXPECT_EQ(lcd()[30], '1');
}

TEST_F(PanelTest, AxisCombinationCycle)
{
    page(3);
    // X1 stands at 10 and X2 at -2. The steps show X2, the sum 8, the difference 12, the mean 4
    // and then X1 again.
    const char *expected[] = {"     -2.0000", "      8.0000", "     12.0000", "      4.0000",
                              "     10.0000"};
    for (int i = 0; i < 5; ++i) {
        keys({Soft1});
        EXPECT_EQ(lcd()[26], "12340"[i]);
        EXPECT_EQ(text(), expected[i]) << i;
    }
}

TEST_F(PanelTest, DistanceToGo)
{
    page(2);
    keys({Soft3});
    EXPECT_EQ(lcd()[24], '1');
    // With no target entered yet the display is 0, not the -10 that a target of 0 would give.
    EXPECT_EQ(text(), "      0.0000");
    keys({1, 5, Enter}); // target 15: 5 to go
    EXPECT_EQ(text(), "      5.0000");
    keys({Soft3});
    EXPECT_EQ(text(), "     10.0000");
}

TEST_F(PanelTest, SortingLimitsLightTheIndicators)
{
    keys({Soft4, 5, Enter, 2, 0, Enter}); // KLASSIEREN: limits 5 and 20
    std::string r = lcd();
    // 10 lies between 5 and 20, which lights the middle indicator; with limits 2 and 8 it lies
    // above both and lights the third.
    EXPECT_EQ(r.substr(38, 3), "010");
    keys({Soft4});
    EXPECT_EQ(lcd().substr(38, 3), "000"); // the key switches sorting off again
    keys({Soft4, 2, Enter, 8, Enter});
    EXPECT_EQ(lcd().substr(38, 3), "001");
}

TEST_F(PanelTest, MeasurementSeriesShowsMinActualMaxDiff)
{
    keys({Soft3});                          // start
    EXPECT_EQ(lcd().substr(41, 4), "0100"); // ACTL
    keys({Soft2});
    EXPECT_EQ(lcd().substr(41, 4), "0010"); // MAX
    keys({Soft2});
    EXPECT_EQ(lcd().substr(41, 4), "0001"); // DIFF of a still axis
    EXPECT_EQ(text(), "      0.0000");
    keys({Soft2});
    EXPECT_EQ(lcd().substr(41, 4), "1000"); // MIN
    EXPECT_EQ(text(), "     10.0000");
    keys({Soft3});                                // stop
    EXPECT_EQ(status8(cmd::TavoModeCmd, {6}), 1); // not running
    EXPECT_EQ(status8(cmd::TavoModeCmd, {5}), 0);
    EXPECT_EQ(status8(cmd::TavoModeCmd, {5}), 1);
    EXPECT_EQ(status8(cmd::TavoModeCmd, {6}), 0);
}

TEST_F(PanelTest, KeysTooFastOrLockedGetStatusOne)
{
    // Five seconds make sure the second key comes too soon; with the interval at 0 below, the
    // refusal after mode 3 can come only from the key lock.
    model(
        [](tavosim::DeviceModel &m) { m.config.minKeyInterval = std::chrono::milliseconds(5000); });
    EXPECT_EQ(status8(cmd::TavoKeyCmd, {1}), 0);
    EXPECT_EQ(status8(cmd::TavoKeyCmd, {2}), 1);
    EXPECT_EQ(text(), "           1"); // the refused key changed nothing
    model([](tavosim::DeviceModel &m) { m.config.minKeyInterval = std::chrono::milliseconds(0); });
    EXPECT_EQ(status8(cmd::TavoModeCmd, {3}), 0);
    EXPECT_EQ(status8(cmd::TavoKeyCmd, {2}), 1);
    EXPECT_EQ(lcd()[28], '1');
    EXPECT_EQ(status8(cmd::TavoModeCmd, {4}), 0);
    EXPECT_EQ(status8(cmd::TavoKeyCmd, {2}), 0);
    EXPECT_EQ(status8(cmd::TavoKeyCmd, {21}), 1); // no such key
}

TEST_F(PanelTest, ModeCommands)
{
    EXPECT_EQ(status8(cmd::TavoModeCmd, {8}), 0); // reference evaluation on
    EXPECT_EQ(lcd()[46], '1');
    EXPECT_EQ(payload(cmd::GetRefMode), Bytes{7});
    EXPECT_EQ(status8(cmd::TavoModeCmd, {9}), 0);
    EXPECT_EQ(lcd()[46], '0');
    EXPECT_EQ(status8(cmd::TavoModeCmd, {7}), 0);
    EXPECT_EQ(status8(cmd::TavoModeCmd, {10}), 1); // deletion acknowledged with 1
    keys({3, Enter});
    EXPECT_EQ(status8(cmd::TavoModeCmd, {1}), 0); // preset from the parameter list: 0
    EXPECT_EQ(text(), "      0.0000");
    // Numbers 0 and 13 get status 2, unlike the 1 that a known mode gives when it does not fit the
    // present state, such as stopping a series that is not running.
    EXPECT_EQ(status8(cmd::TavoModeCmd, {0}), 2);
    EXPECT_EQ(status8(cmd::TavoModeCmd, {13}), 2);
}

TEST_F(PanelTest, ErrorMessageFollowsTheErrorsAndIsCleared)
{
    EXPECT_TRUE(payload(cmd::GetError).empty());
    model([](tavosim::DeviceModel &m) { m.state.axes[1].errorMask = 0x04; });
    const Bytes msg = payload(cmd::GetError);
    EXPECT_EQ(std::string(msg.begin(), msg.end()), std::string("X2 ENCODER SIGNAL") + '\0');
    EXPECT_EQ(status8(cmd::TavoModeCmd, {11}), 0);
    EXPECT_TRUE(payload(cmd::GetError).empty());
}

TEST_F(PanelTest, DisplaySettersAndReadouts)
{
    // bad is one above good. A refused value must leave the accepted one in place, so the display
    // mode still reads 4 after 5 was tried.
    struct Case {
        uint32_t code;
        uint8_t good, bad;
    };
    for (const Case &c : {Case{cmd::SetMeasMode, 3, 4}, Case{cmd::SetDatum, 1, 2},
                          Case{cmd::SetLinearUnits, 1, 2}, Case{cmd::SetAngularUnits, 2, 3},
                          Case{cmd::SetMeasDisplay, 1, 2}, Case{cmd::SetDisplayMode, 4, 5}}) {
        EXPECT_EQ(status8(c.code, {c.good}), 0) << c.code;
        EXPECT_EQ(status8(c.code, {c.bad}), 1) << c.code;
    }
    EXPECT_EQ(payload(cmd::GetDisplayMode), Bytes{4});
    EXPECT_EQ(lcd()[26], '4');
    EXPECT_EQ(status8(cmd::SetCompensation, {1}), 0);
    EXPECT_EQ(status8(cmd::SetCompensation, {1}), 2);
    EXPECT_EQ(status8(cmd::SetCompensation, {2}), 1);
    EXPECT_EQ(lcd()[35], '1');
    Bytes t = payload(cmd::GetTemperature);
    ASSERT_EQ(t.size(), 8u);
    // 83968 is 20.5 * 4096, the same scaling as for positions.
    EXPECT_EQ(tavosim::GetPos48(t, 2), 83968);
    EXPECT_EQ(payload(cmd::GetDisplayedPosition).size(), 24u);
    EXPECT_EQ(payload(cmd::GetPositionInfo).size(), 32u);
    EXPECT_EQ(payload(cmd::GetStatusBar).size(), 16u);
    EXPECT_EQ(payload(cmd::GetStatusIndicator).size(), 16u);
}

} // namespace
