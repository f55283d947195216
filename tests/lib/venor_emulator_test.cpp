// Venor encoders on the emulated device: memory written through one range
// is read back there, survives the connection, and stays apart from other
// ranges; the 2.2 position block carries the memory word.
#include "device_call_support.h"

using namespace devtest;

namespace {

// Axis 0 speaks interface 2.1 and axis 1 interface 2.2. The tests pick their axis by these
// indexes, so a change here moves the calls to the wrong encoder.
tavosim::DeviceConfig VenorAxes()
{
    tavosim::DeviceConfig config;
    config.axes[0].interface = tavosim::AxisInterface::Venor21;
    config.axes[1].interface = tavosim::AxisInterface::Venor22;
    return config; // axis 2 stays incremental
}

class VenorEmulator : public EmulatorCall {
protected:
    VenorEmulator() : EmulatorCall(VenorAxes()) {}

    // Uses EXPECT because an ASSERT can't return from a function with a result. A failed read is
    // reported and 0 comes back.
    uint16_t ReadV21(int32_t axis, uint8_t address)
    {
        uint16_t value = 0;
        EXPECT_EQ(TavoVenor21ReadMem(axis, address, &value), 0u);
        return value;
    }
};

TEST_F(VenorEmulator, V21MemoryPersistsInItsRange)
{
    const AxisHandles axes(handle);
    ASSERT_EQ(TavoVenor21SelectMemRange(axes[0], 5), 0u);
    ASSERT_EQ(TavoVenor21WriteMem(axes[0], 0x10, 0xBEEF), 0u);
    EXPECT_EQ(ReadV21(axes[0], 0x10), 0xBEEF);

    ASSERT_EQ(TavoVenor21SelectMemRange(axes[0], 6), 0u);
    // The same address under range 6 reads 0, so the word belongs to range 5 and not to the
    // address alone.
    EXPECT_EQ(ReadV21(axes[0], 0x10), 0);

    // The encoder keeps its memory when the client goes away.
    ASSERT_EQ(TavoClose(handle), 0u);
    // The handles in axes came from the closed connection, so the new connection needs its own
    // set.
    handle = OpenConnection(emu.addressHostOrder());
    const AxisHandles again(handle);
    // Range 5 is selected again so that the check rests on the stored word, not on the selection
    // outliving the connection.
    ASSERT_EQ(TavoVenor21SelectMemRange(again[0], 5), 0u);
    EXPECT_EQ(ReadV21(again[0], 0x10), 0xBEEF);
}

TEST_F(VenorEmulator, V22ReadMemAnswersInThePositionBlock)
{
    const AxisHandles axes(handle);
    uint16_t status = 0, info1[2] = {}, info2[2] = {};
    int64_t position = 0;
    ASSERT_EQ(TavoVenor22SelectMemRange(axes[1], &status, &position, info1, info2, 0x0E, 0x05), 0u);
    ASSERT_EQ(TavoVenor22WriteMem(axes[1], &status, &position, info1, info2, 0x20, 0x1234), 0u);
    ASSERT_EQ(TavoVenor22ReadMem(axes[1], &status, &position, info1, info2, 0x20), 0u);
    EXPECT_EQ(info1[0], 0x8020); // the word read, tagged with its address
    EXPECT_EQ(info1[1], 0x1234);
    EXPECT_EQ(info2[1] & 0xFF, 0x0E); // the range selected

    // Just the last argument differs from the first selection, 0x06 for 0x05, and that alone must
    // lead to other memory.
    ASSERT_EQ(TavoVenor22SelectMemRange(axes[1], &status, &position, info1, info2, 0x0E, 0x06), 0u);
    ASSERT_EQ(TavoVenor22ReadMem(axes[1], &status, &position, info1, info2, 0x20), 0u);
    EXPECT_EQ(info1[1], 0);
}

TEST_F(VenorEmulator, IncrementalAxisAnswersWithTheDeviceStatus)
{
    const AxisHandles axes(handle);
    // Both outputs start from values a reply is unlikely to hold, so a write on refusal would
    // show.
    uint16_t status = 0xA5A5;
    int64_t position = 7;
    EXPECT_EQ(TavoVenor21GetPosition(axes[2], &status, &position), Tavo_InvChannel);
    EXPECT_EQ(status, 0xA5A5);
    EXPECT_EQ(position, 7);
}

TEST_F(VenorEmulator, IncrAndAbsPositionsOfAVenorAxis)
{
    // The axis stands still, so movement can't add to the difference between the two positions.
    // With a zero offset of 1000 the absolute one is ahead by exactly 1000.
    emu.withModel([](tavosim::DeviceModel &m) {
        m.state.axes[1].raw = 5000;
        m.state.axes[1].zeroOffset = 1000;
        m.state.axes[1].cfg.motion = {tavosim::MotionKind::Still, 0, 0};
    });
    const AxisHandles axes(handle);
    uint16_t statusAbs = 0, statusIncr = 0;
    int64_t abs = 0, incr = 0;
    ASSERT_EQ(TavoReadVenorIncrPos(axes[1], &statusAbs, &abs, &statusIncr, &incr), 0u);
    EXPECT_EQ(abs - incr, 1000);
}

} // namespace
