// What the tests of the device administration and encoder functions share:
// a connection opened with TavoOpen on a scripted or an emulated device,
// its axis and port handles, the requests the device received and
// little-endian reply bytes.
#pragma once

#include "tavolink.h"

#include "tavosim/emulator.h"
#include "tavosim/scripted_device.h"
#include "tavosim/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

namespace cmd = tavosim::cmd;

namespace devtest {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Little-endian fields, appended to a reply under construction.
struct ReplyBuilder {
    Bytes bytes;
    ReplyBuilder &U8(uint32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ReplyBuilder &U16(uint32_t v) { return U8(v).U8(v >> 8); }
    ReplyBuilder &U32(uint32_t v) { return U16(v).U16(v >> 16); }
    ReplyBuilder &Pos48(int64_t v)
    {
        const auto u = static_cast<uint64_t>(v);
        return U32(static_cast<uint32_t>(u)).U16(static_cast<uint32_t>(u >> 32));
    }
    ReplyBuilder &Text(const std::string &s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    operator Bytes() const { return bytes; }
};

// Opens a connection to the device at `address`; 0 when that fails.
inline int32_t OpenConnection(uint32_t address)
{
    int32_t handle = 0;
    EXPECT_EQ(TavoOpen(address, &handle, 1000, nullptr, 0), 0u);
    return handle;
}

// The axis handles of a connection.
struct AxisHandles {
    int32_t axis[3] = {};
    explicit AxisHandles(int32_t connection)
    {
        uint32_t made = 0;
        EXPECT_EQ(TavoGetAxis(connection, axis, 3, &made), 0u);
        EXPECT_EQ(made, 3u);
    }
    int32_t operator[](int i) const { return axis[i]; }
};

// A device status byte and the result it must give.
struct StatusCase {
    uint8_t status;
    uint32_t result;
};

// Test names of a status table: Status0, Status255, ...
inline std::string StatusCaseName(const ::testing::TestParamInfo<StatusCase> &info)
{
    return "Status" + std::to_string(info.param.status);
}

// One open connection to a device that accepts the open and the close.
class DeviceCall : public ::testing::Test {
protected:
    DeviceCall()
    {
        device.reply(cmd::GetInterfaceVersion, {0x00, 0x00, 0x04, 0x01});
        device.reply(cmd::CloseLink, {});
    }

    void SetUp() override
    {
        handle = OpenConnection(device.addressHostOrder());
        ASSERT_NE(handle, 0);
        const AxisHandles made(handle);
        std::copy(std::begin(made.axis), std::end(made.axis), axes);
        device.clearLog();
    }

    void TearDown() override
    {
        if (handle != 0)
            TavoClose(handle);
    }

    // The payloads of the requests with `code`, in the order they came.
    std::vector<Bytes> Sent(uint32_t code) const
    {
        std::vector<Bytes> payloads;
        for (const auto &logged : device.requests())
            if (logged.frame.code == code)
                payloads.push_back(logged.frame.payload);
        return payloads;
    }

    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> codes;
        for (const auto &logged : device.requests())
            codes.push_back(logged.frame.code);
        return codes;
    }

    // A port handle of the connection, for handle-kind checks.
    int32_t Port()
    {
        int32_t in = 0, out = 0;
        uint32_t nIn = 0, nOut = 0;
        EXPECT_EQ(TavoGetIO(handle, &in, 1, &nIn, &out, 0, &nOut), 0u);
        return in;
    }

    tavosim::ScriptedDevice device;
    int32_t handle = 0;
    int32_t axes[3] = {};
};

// One open connection to an emulated device.
class EmulatorCall : public ::testing::Test {
protected:
    explicit EmulatorCall(tavosim::DeviceConfig config = {}) : emu(std::move(config)) {}

    void SetUp() override
    {
        handle = OpenConnection(emu.addressHostOrder());
        ASSERT_NE(handle, 0);
    }

    void TearDown() override
    {
        if (handle != 0)
            TavoClose(handle);
    }

    tavosim::Emulator emu;
    int32_t handle = 0;
};

} // namespace devtest
