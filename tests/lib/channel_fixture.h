// Fixtures for the channel tests: a connection to a device with handles for
// its three axes and its four input and four output ports.
#pragma once

#include "tavolink.h"

#include "tavosim/scripted_device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

// The handles of one connection; the connection is closed at the end.
class ConnectedTest : public ::testing::Test {
protected:
    void OpenHandles(uint32_t address)
    {
        ASSERT_EQ(TavoOpen(address, &conn, 1000, nullptr, 0), 0u);
        uint32_t axisCount = 0, inputCount = 0, outputCount = 0;
        ASSERT_EQ(TavoGetAxis(conn, axes, 3, &axisCount), 0u);
        ASSERT_EQ(axisCount, 3u);
        ASSERT_EQ(TavoGetIO(conn, inputs, 4, &inputCount, outputs, 4, &outputCount), 0u);
        ASSERT_EQ(inputCount, 4u);
        ASSERT_EQ(outputCount, 4u);
    }

    void TearDown() override
    {
        if (conn != 0)
            TavoClose(conn);
    }

    // Closes the connection and forgets it; its child handles become invalid.
    void CloseConnection()
    {
        TavoClose(conn);
        conn = 0;
    }

    int32_t conn = 0;
    int32_t axes[3] = {};
    int32_t inputs[4] = {};
    int32_t outputs[4] = {};
};

// A request as the device received it.
struct Sent {
    uint32_t Code;
    std::vector<uint8_t> Payload;
    bool operator==(const Sent &) const = default;
};

inline void PrintTo(const Sent &s, std::ostream *os)
{
    *os << "{" << s.Code << ":";
    for (uint8_t b : s.Payload)
        *os << " " << static_cast<int>(b);
    *os << "}";
}

inline std::vector<Sent> RequestsOf(const tavosim::ScriptedDevice &device)
{
    std::vector<Sent> sent;
    for (const auto &logged : device.requests())
        sent.push_back({logged.frame.code, logged.frame.payload});
    return sent;
}

// A connection to a scripted device; the log starts empty after the open.
class ChannelTest : public ConnectedTest {
protected:
    void SetUp() override
    {
        device.reply(1033, {0x00, 0x00, 0x04, 0x01}); // interface version 1.4
        device.reply(100, {});                        // CloseLink
        OpenHandles(device.addressHostOrder());
        device.clearLog();
    }

    // The requests since the open (or the last clearLog).
    std::vector<Sent> Requests() const { return RequestsOf(device); }

    tavosim::ScriptedDevice device;
};

// Little-endian bytes of a reply payload.
inline void PutLE(std::vector<uint8_t> &out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::vector<uint8_t> U32Reply(uint32_t status)
{
    std::vector<uint8_t> p;
    PutLE(p, status, 4);
    return p;
}
