// TavoReset against the device emulator: the library sends the device's own
// reset key, so the device restarts. It drops every connection, listens
// again after its restart time and comes back in its power-on state.
#include "tavolink.h"

#include "tavosim/emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

using namespace std::chrono_literals;

namespace {

constexpr int64_t kStart = 40960; // the first axis stands here at power-on

tavosim::DeviceConfig StillFirstAxis()
{
    tavosim::DeviceConfig config;
    for (auto &axis : config.axes) {
        axis.motion = {tavosim::MotionKind::Still, 0.0, 0.0};
        axis.start = 0;
    }
    config.axes[0].start = kStart;
    config.resetDelay = 100ms;
    return config;
}

// Opens a connection and its first axis handle.
void OpenWithAxis(const tavosim::Emulator &emu, int32_t *conn, int32_t *axis)
{
    ASSERT_EQ(TavoOpen(emu.addressHostOrder(), conn, 1000, nullptr, 0), 0u);
    uint32_t made = 0;
    ASSERT_EQ(TavoGetAxis(*conn, axis, 1, &made), 0u);
    ASSERT_EQ(made, 1u);
}

int64_t Position(int32_t axis, uint32_t *result)
{
    uint16_t status = 0;
    int64_t position = -1;
    *result = TavoGetPosition(axis, &status, &position);
    return position;
}

TEST(ResetOnEmulator, TheDeviceRestartsInItsPowerOnStateAndOpensAgain)
{
    tavosim::Emulator emu(StillFirstAxis());
    int32_t conn = 0, axis = 0, other = 0, otherAxis = 0;
    OpenWithAxis(emu, &conn, &axis);
    OpenWithAxis(emu, &other, &otherAxis);
    // A cleared counter is runtime state, which the restart gives up.
    ASSERT_EQ(TavoClearCounter(axis), 0u);
    uint32_t r = 1;
    EXPECT_EQ(Position(axis, &r), 0);
    EXPECT_EQ(r, 0u);

    ASSERT_EQ(TavoReset(conn), 0u);
    int32_t status = -1;
    ASSERT_EQ(TavoGetConnectionStatus(conn, &status), 0u);
    EXPECT_EQ(status, 1);
    // The device drops the other client too.
    ASSERT_TRUE(emu.device().waitForDisconnect(5s));
    // Its next command fails; whatever its close answers, the handle goes.
    Position(otherAxis, &r);
    EXPECT_NE(r, 0u);
    TavoClose(other);
    EXPECT_EQ(TavoGetConnectionStatus(other, &status), Tavo_InvalidHandle);

    ASSERT_TRUE(emu.device().waitForListening(5s));
    int32_t again = 0, againAxis = 0;
    OpenWithAxis(emu, &again, &againAxis);
    EXPECT_EQ(Position(againAxis, &r), kStart);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(TavoClose(again), 0u);
    EXPECT_EQ(TavoClose(conn), Tavo_SendError);
}

} // namespace
