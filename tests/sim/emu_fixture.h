// A running emulator with still axes (so that values are exact), no key
// pacing and a short reset delay, plus a raw client connected to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "raw_client.h"
#include "tavosim/commands.h"
#include "tavosim/emulator.h"

namespace simtest {

inline tavosim::DeviceConfig StillConfig()
{
    tavosim::DeviceConfig c;
    for (auto &a : c.axes)
        a.motion = {tavosim::MotionKind::Still, 0, 0};
    c.axes[0].start = 4096 * 10; // X1 at 10 units
    c.axes[1].start = -4096 * 2; // X2 at -2 units
    c.axes[2].start = 123;
    c.minKeyInterval = std::chrono::milliseconds(0);
    c.resetDelay = std::chrono::milliseconds(100);
    return c;
}

class EmulatorTest : public ::testing::Test {
protected:
    explicit EmulatorTest(tavosim::DeviceConfig config = StillConfig())
        : emu(std::make_unique<tavosim::Emulator>(config)),
          client(std::make_unique<RawClient>(emu->address()))
    {
    }

    // One exchange; fails the test when no frame comes back.
    tavosim::Frame call(uint32_t code, const Bytes &payload = {})
    {
        auto f = client->call(code, payload);
        EXPECT_TRUE(f) << "no answer to command " << code;
        if (!f)
            return {};
        EXPECT_EQ(f->counter + 1, client->nextCounter()) << "counter of command " << code;
        return *f;
    }
    Bytes payload(uint32_t code, const Bytes &request = {})
    {
        auto f = call(code, request);
        EXPECT_EQ(f.code, code | 0x80000000u) << "command " << code;
        return f.payload;
    }
    uint8_t status8(uint32_t code, const Bytes &request = {})
    {
        auto p = payload(code, request);
        EXPECT_EQ(p.size(), 1u) << "command " << code;
        return p.empty() ? 0xEE : p[0];
    }
    uint32_t status32(uint32_t code, const Bytes &request = {})
    {
        auto p = payload(code, request);
        EXPECT_EQ(p.size(), 4u) << "command " << code;
        return tavosim::GetU32(p, 0);
    }
    template <class F>
    void model(F &&f)
    {
        emu->withModel(f);
    }

    std::unique_ptr<tavosim::Emulator> emu;
    std::unique_ptr<RawClient> client;
};

inline Bytes U32(uint32_t v)
{
    Bytes b;
    tavosim::PutU32(b, v);
    return b;
}

} // namespace simtest
