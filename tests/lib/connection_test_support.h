// What the connection tests share: a scripted device that lets opens
// succeed, descriptor counting, and access to the record behind a handle.
#pragma once

#include "connection_record.h"
#include "exported.h"
#include "tavolink.h"

#include "tavosim/scripted_device.h"
#include "tavosim/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

namespace cmd = tavosim::cmd;

namespace conntest {

using namespace std::chrono_literals;

// The Version word as the device sends it: minor in byte 2, major in byte 3.
inline std::vector<uint8_t> InterfaceVersion(uint8_t major, uint8_t minor)
{
    return {0x00, 0x00, minor, major};
}

inline std::vector<uint8_t> U32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Entries of /proc/self/fd: every socket, lock-free file and pipe of the
// process. The directory's own descriptor is counted each time alike.
inline int OpenDescriptors()
{
    int n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// The descriptor count once it is back at `expected`, or after 2 s the
// count then: a descriptor that stays open is still seen, one that another
// thread of the test (the device's, the runtime's) holds for a moment
// under load is waited out.
inline int DescriptorsBackTo(int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int n = OpenDescriptors();
    while (n != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = OpenDescriptors();
    }
    return n;
}

inline std::vector<uint32_t> Codes(const std::vector<tavosim::LoggedFrame> &log)
{
    std::vector<uint32_t> codes;
    for (const auto &f : log)
        codes.push_back(f.frame.code);
    return codes;
}

inline Connection *Record(int32_t handle)
{
    Connection *conn = nullptr;
    EXPECT_EQ(Tavo_LookupConnection(handle, &conn), 0u);
    return conn;
}

// A device that reports interface version 1.4 and acknowledges CloseLink.
class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest()
    {
        device.reply(cmd::GetInterfaceVersion, InterfaceVersion(1, 4));
        device.reply(cmd::CloseLink, {});
    }

    int32_t Open(char *version = nullptr, int32_t size = 0)
    {
        int32_t handle = 0;
        EXPECT_EQ(TavoOpen(device.addressHostOrder(), &handle, 1000, version, size), 0u);
        EXPECT_NE(handle, 0);
        return handle;
    }

    // Waits until the device has accepted `connections` connections and seen
    // them all end, so that its side of the sockets is closed too.
    bool DeviceSawClosed(size_t connections)
    {
        return device.waitForAccepted(connections, 5s) &&
               device.waitForDisconnects(connections, 5s);
    }

    tavosim::ScriptedDevice device;
};

} // namespace conntest
