// A connection to the device emulator with handles for its axes and ports.
#pragma once

#include "channel_fixture.h"

#include "tavosim/emulator.h"

#include <functional>

class EmulatorChannelTest : public ConnectedTest {
protected:
    // Axis 0 and 2 incremental, axis 1 a serial encoder; all three stand
    // still at their start until a test moves them.
    static tavosim::DeviceConfig StillAxes()
    {
        tavosim::DeviceConfig config;
        for (auto &axis : config.axes) {
            axis.motion = {tavosim::MotionKind::Still, 0.0, 0.0};
            axis.start = 0;
        }
        config.axes[1].interface = tavosim::AxisInterface::Venor21;
        return config;
    }

    void SetUp() override
    {
        OpenHandles(emu.addressHostOrder());
        emu.device().clearLog();
    }

    std::vector<Sent> Requests() { return RequestsOf(emu.device()); }

    // Moves an axis to a scale position; the device sees the move at its next command.
    void MoveTo(int axis, int64_t position)
    {
        emu.withModel([&](tavosim::DeviceModel &m) { m.state.axes[axis].cfg.start = position; });
    }

    template <class T>
    T FromModel(const std::function<T(tavosim::DeviceModel &)> &read)
    {
        T value{};
        emu.withModel([&](tavosim::DeviceModel &m) { value = read(m); });
        return value;
    }

    tavosim::Emulator emu{StillAxes()};
};
