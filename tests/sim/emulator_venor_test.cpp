// Venor 2.1 and 2.2 encoders through VenorModeCmd and GetIncrAndAbsPos.
#include <tavolink.h>

#include "emu_fixture.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;

// Talks to emulated encoders through mode commands on channel 2 (Venor21) and channel 3 (Venor22);
// channel numbers are one above the axis index. Memory is reached in two steps, first selecting a
// range, then reading or writing a word in it, so the order of calls matters. The length of a mode
// answer tells its kind: 8 bytes from channel 2, 16 from channel 3, and 4 for a refusal, which
// holds the status.
tavosim::DeviceConfig VenorAxes()
{
    tavosim::DeviceConfig c = StillConfig();
    c.axes[1].interface = tavosim::AxisInterface::Venor21;
    c.axes[2].interface = tavosim::AxisInterface::Venor22;
    return c;
}

class VenorTest : public EmulatorTest {
protected:
    VenorTest() : EmulatorTest(VenorAxes()) {}
    Bytes mode(uint8_t channel, uint8_t code, uint8_t addr = 0, uint16_t data = 0)
    {
        // Data goes low byte first: 0xBEEF is sent as EF, BE.
        return payload(cmd::VenorModeCmd, {channel, code, addr, static_cast<uint8_t>(data),
                                           static_cast<uint8_t>(data >> 8)});
    }
};

TEST_F(VenorTest, Venor21MemoryAndTestValues)
{
    ASSERT_EQ(mode(2, 2, 5).size(), 8u);          // select range 5
    ASSERT_EQ(mode(2, 4, 17, 0xBEEF).size(), 8u); // write word 17
    Bytes r = mode(2, 3, 17);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(tavosim::GetU32(r, 0), 0xBEEFu);
    mode(2, 2, 0);
    EXPECT_EQ(tavosim::GetU32(mode(2, 3, 2), 0), 0x0201u); // identification of a 2.1 encoder
    mode(2, 7, 9);
    Bytes t = mode(2, 6);
    ASSERT_EQ(t.size(), 8u);
    // -8192 appears here as its low 32 bits, 0xFFFFE000; the 9 sent with code 7 comes back in the
    // upper half of the next word.
    EXPECT_EQ(tavosim::GetU32(t, 0), static_cast<uint32_t>(-4096 * 2));
    EXPECT_EQ(tavosim::GetU32(t, 4) >> 16, 9u);
    Bytes p = mode(2, 1);
    EXPECT_EQ(tavosim::GetPos48(p, 2), -4096 * 2);
}

TEST_F(VenorTest, Venor22BlocksCarryAdditionalInformation)
{
    Bytes sel = mode(3, 12, 0x0E, 0x0005);
    ASSERT_EQ(sel.size(), 16u);
    EXPECT_EQ(tavosim::GetU16(sel, 14) & 0xFF, 0x0Eu);
    ASSERT_EQ(mode(3, 14, 3, 0x1234).size(), 16u);
    Bytes r = mode(3, 13, 3);
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(tavosim::GetPos48(r, 2), 123);
    EXPECT_EQ(tavosim::GetU16(r, 8), 0x8003u);
    EXPECT_EQ(tavosim::GetU16(r, 10), 0x1234u);
    mode(3, 12, 0x0E, 0x0006); // another block of the range holds other words
    EXPECT_EQ(tavosim::GetU16(mode(3, 13, 3), 10), 0u);
    model([](tavosim::DeviceModel &m) { m.state.axes[2].errorMask = 0x0C; });
    EXPECT_EQ(tavosim::GetU16(mode(3, 15), 0) & 0x0C00, 0u); // error reset
}

TEST_F(VenorTest, Refusals)
{
    struct Case {
        uint8_t channel, code;
        uint32_t status;
    };
    for (const Case &c :
         {Case{1, 1, Tavo_InvChannel}, Case{4, 1, Tavo_InvChannel}, Case{2, 11, Tavo_FuncNotSupp},
          Case{3, 1, Tavo_FuncNotSupp}, Case{3, 16, Tavo_FuncNotSupp}, Case{2, 2, 0xFFFFFFFFu}}) {
        // Only the code 2 case passes an address, 0x40, which is refused; 0xFFFFFFFF in the table
        // stands for Tavo_ParamInvalid.
        Bytes r = c.code == 2 ? mode(c.channel, c.code, 0x40) : mode(c.channel, c.code);
        ASSERT_EQ(r.size(), 4u) << int(c.channel) << "/" << int(c.code);
        EXPECT_EQ(tavosim::GetU32(r, 0), c.status == 0xFFFFFFFFu ? Tavo_ParamInvalid : c.status);
    }
}

TEST_F(VenorTest, IncrementalAndAbsolutePositions)
{
    // The argument is a bit mask, so 4 means channel 3. Clearing sets the incremental position to
    // 0 and leaves the absolute 123.
    ASSERT_EQ(status8(cmd::ClrPosCounter, {4}), 0);
    Bytes r = payload(cmd::GetIncrAndAbsPos, {3});
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(tavosim::GetPos48(r, 2), 123);
    EXPECT_EQ(tavosim::GetPos48(r, 10), 0);
    EXPECT_EQ(status32(cmd::GetIncrAndAbsPos, {1}), Tavo_InvChannel);
}

} // namespace
