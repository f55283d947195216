// tavoreset as a script sees it: what it writes to standard error and its
// exit status, against scripted devices on loopback addresses.
#include "run_program.h"

#include "tavosim/emulator.h"
#include "tavosim/net.h"
#include "tavosim/scripted_device.h"
#include "tavosim/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace cmd = tavosim::cmd;

using namespace std::chrono_literals;
using tavosim::Reply;

namespace {

const std::string kProgram = TAVORESET_PATH;

ProgramRun RunTavoreset(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramRun run = RunProgram(argv, 30s);
    EXPECT_TRUE(run.finished) << "tavoreset did not end within its deadline";
    return run;
}

std::string Usage()
{
    return "Usage: " + kProgram +
           " hostname\nWhere 'hostname' is the hostname of the Tavo device, \n"
           "or the IP-address of the Tavo device\n";
}

class UsageText : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(UsageText, IsPrintedWithFailureStatus)
{
    const ProgramRun run = RunTavoreset(GetParam());
    EXPECT_EQ(run.err, Usage());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exitStatus, 1);
}

INSTANTIATE_TEST_SUITE_P(ArgumentCounts, UsageText,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"127.0.0.2", "extra"},
                                           std::vector<std::string>{"--version", "extra"}));

TEST(Tavoreset, TheOneArgumentIsAlwaysTheDeviceName)
{
    // There are no options: a word that looks like one is a host name, and
    // nothing ever goes to standard output.
    const ProgramRun run = RunTavoreset({"--version"});
    EXPECT_EQ(run.err, "\nError a0000002 in line 31, exiting\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(Tavoreset, UnresolvableNameFailsInLine31)
{
    const ProgramRun run = RunTavoreset({"no-such-device.invalid"});
    EXPECT_EQ(run.err, "\nError a0000002 in line 31, exiting\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(Tavoreset, UnreachableDeviceFailsInLine33)
{
    // A fresh loopback address on which nothing listens.
    const ProgramRun run = RunTavoreset({tavosim::UniqueLoopbackAddress()});
    EXPECT_EQ(run.err, "\nError a0000004 in line 33, exiting\n");
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(Tavoreset, RefusedInterfaceVersionFailsInLine33)
{
    tavosim::ScriptedDevice device;
    device.reply(cmd::GetInterfaceVersion, {0x00, 0x00, 0x03, 0x01}); // 1.3
    const ProgramRun run = RunTavoreset({device.address()});
    EXPECT_EQ(run.err, "\nError a0000012 in line 33, exiting\n");
    EXPECT_EQ(run.exitStatus, 1);
    for (const auto &f : device.requests())
        EXPECT_NE(f.frame.code, cmd::ResetTavo);
}

TEST(Tavoreset, DeviceRestartsOnTheKey)
{
    tavosim::ScriptedDevice device;
    device.reply(cmd::GetInterfaceVersion, {0x00, 0x00, 0x04, 0x01});
    // Like the device, restart (drop the link) only when the key is right.
    device.onRequest(cmd::ResetTavo, [](const tavosim::Frame &f) {
        return f.payload == std::vector<uint8_t>{TAVO_RESET_KEY} ? Reply::CloseRst()
                                                                 : Reply::NoAnswer();
    });
    const ProgramRun run = RunTavoreset({device.address()});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_TRUE(device.waitForRequests(2, 5s));
    const auto log = device.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].frame.code, cmd::GetInterfaceVersion);
    EXPECT_EQ(log[1].frame.code, cmd::ResetTavo);
    EXPECT_EQ(log[1].frame.length, 13u);
    EXPECT_EQ(log[1].frame.payload, std::vector<uint8_t>{TAVO_RESET_KEY});
    EXPECT_TRUE(device.waitForDisconnect(5s));
}

// The key that the tool sends through the library is the emulator's own
// (both take it from the build), so the emulator restarts: it comes back in
// its power-on state and listens again.
TEST(Tavoreset, TheEmulatorRestartsOnTheToolsReset)
{
    tavosim::DeviceConfig config;
    config.resetDelay = 100ms;
    tavosim::Emulator emu(config);
    // Runtime state that only a restart gives up: a cleared counter.
    emu.withModel([](tavosim::DeviceModel &m) { m.state.axes[0].zeroOffset = 4096; });
    const ProgramRun run = RunTavoreset({emu.address()});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(emu.waitForModel(
        [](const tavosim::DeviceModel &m) { return m.state.axes[0].zeroOffset == 0; }, 5s));
    EXPECT_TRUE(emu.device().waitForListening(5s));
}

} // namespace
