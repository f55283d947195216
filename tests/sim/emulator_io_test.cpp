// Digital I/O and the encoder supply.
#include <tavolink.h>

#include "emu_fixture.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;

class IoTest : public EmulatorTest {};

TEST_F(IoTest, InputsConfigureAndReadBack)
{
    EXPECT_EQ(status32(cmd::TriggerInputConf, {4, 2, 1}), 0u);
    EXPECT_EQ(status32(cmd::TriggerInputConf, {5, 1, 0}), Tavo_InvChannel);
    EXPECT_EQ(status32(cmd::TriggerInputConf, {1, 3, 0}), Tavo_ParamInvalid);
    // setInputLevel counts inputs from 0, the commands from 1: index 3 is the input 4 configured
    // above.
    emu->setInputLevel(3, true);
    emu->setInputLevel(1, true);
    // Levels are reported for unconfigured inputs too: indexes 1 and 3 give 0x02 + 0x08 = 0x0A.
    // The other bytes show only input 4.
    EXPECT_EQ(payload(cmd::ReadExtInputLevel, {0}), (Bytes{0x08, 0x0A, 0x08, 0}));
    Bytes levels = payload(cmd::GetExtInputs);
    ASSERT_EQ(levels.size(), 16u);
    EXPECT_EQ(levels[1], 1);
    EXPECT_EQ(levels[0], 0);
}

TEST_F(IoTest, OutputsConfigureWriteAndReadBack)
{
    EXPECT_EQ(status32(cmd::TriggerOutputConf, {1, 2, 1}), 0u);
    EXPECT_EQ(status8(cmd::WriteExtOutputLevel, {1, 1}), 0);
    EXPECT_EQ(status8(cmd::WriteExtOutputLevel, {3, 1}), 0);
    EXPECT_EQ(status8(cmd::WriteExtOutputLevel, {5, 1}), 1);
    EXPECT_EQ(status8(cmd::WriteExtOutputLevel, {1, 2}), 2);
    // enable, mode, level
    EXPECT_EQ(payload(cmd::ReadExtOutputLevel, {0}), (Bytes{0x01, 0x01, 0x05, 0}));
    EXPECT_EQ(payload(cmd::GetExtOutputs)[2], 1);
}

TEST_F(IoTest, EncoderSupply)
{
    // One bit per axis: supplies on in the first byte, supply errors in the second.
    EXPECT_EQ(payload(cmd::GetEncSupplyStatus), (Bytes{0x07, 0x00}));
    EXPECT_EQ(status32(cmd::SetEncSupply, {2, 0}), 0u);
    EXPECT_EQ(status32(cmd::SetEncSupply, {2, 2}), Tavo_ParamInvalid);
    EXPECT_EQ(status32(cmd::SetEncSupply, {4, 1}), Tavo_InvChannel);
    model([](tavosim::DeviceModel &m) { m.state.axes[0].errorMask = 0x01; });
    // Switching off axis 2 takes 0x02 from 0x07; the error bit set on axes[0] shows in the second
    // byte.
    EXPECT_EQ(payload(cmd::GetEncSupplyStatus), (Bytes{0x05, 0x01}));
    EXPECT_EQ(tavosim::GetU16(payload(cmd::GetPosition, {2}), 0) & 0x1000, 0x1000u); // supply off
}

} // namespace
