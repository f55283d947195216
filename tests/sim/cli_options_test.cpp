// The command line of tavosim.
#include "cli_options.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tavosim::ParseCommandLine;

// Mixes short and long option forms in one call, so the test also shows that options do not
// disturb each other. Axis options name their axis by index, and each one changes only the field
// it stands for.
TEST(CliOptions, DeviceOptions)
{
    // Axes and inputs count from 0, as in the library.
    auto o =
        ParseCommandLine({"-a", "127.3.4.5", "--axis", "1=venor22,sine,0.5,4096", "--axis=2=none",
                          "--firmware", "999", "--interface-version", "1.12", "--start", "0=-4096",
                          "--ref-marks", "0=10,20", "--input", "3=1", "--key-interval", "0", "-v"});
    EXPECT_EQ(o.address, "127.3.4.5");
    // The value of --axis is a comma list behind "N=": interface, motion, rate, amplitude.
    // "1=venor22,sine,0.5,4096" therefore fills four fields of axes[1].
    EXPECT_EQ(o.config.axes[1].interface, tavosim::AxisInterface::Venor22);
    EXPECT_EQ(o.config.axes[1].motion.kind, tavosim::MotionKind::Sine);
    EXPECT_DOUBLE_EQ(o.config.axes[1].motion.rate, 0.5);
    EXPECT_DOUBLE_EQ(o.config.axes[1].motion.amplitude, 4096);
    // Given as "--axis=2=none": only the first equals sign separates option and value, so "2=none"
    // has to reach the axis parser whole.
    EXPECT_EQ(o.config.axes[2].interface, tavosim::AxisInterface::Absent);
    EXPECT_EQ(o.config.firmware, 999u);
    // The dotted form packs the major number into the top byte and the minor number, read as
    // decimal, into the next: 1.12 gives 0x01 and 0x0C, so 0x010C0000.
    EXPECT_EQ(o.config.interfaceVersion, 0x010C0000u);
    EXPECT_EQ(o.config.axes[0].start, -4096);
    EXPECT_EQ(o.config.axes[0].refMark2, 20);
    // Must stop the test on failure, because the next line indexes the first element.
    ASSERT_EQ(o.inputs.size(), 1u);
    // Input levels are kept beside the device configuration, as pairs of input number and level,
    // so "3=1" becomes (3, true).
    EXPECT_EQ(o.inputs[0], std::make_pair(3, true));
    EXPECT_EQ(o.config.minKeyInterval.count(), 0);
    EXPECT_TRUE(o.verbose);
    // A hexadecimal value is taken as the packed word itself, without the dotted conversion.
    EXPECT_EQ(ParseCommandLine({"--interface-version", "0x01030000"}).config.interfaceVersion,
              0x01030000u);
}

// Checks that fault switches accumulate. Several --fault options for one command must meet in a
// single entry, and "all" has an entry apart from the per-command map.
TEST(CliOptions, FaultOptions)
{
    // Commands may be written in decimal or hexadecimal. 1281 is 0x501, so the delay and the chunk
    // size below go to the same map key, as do the two switches for 1025.
    auto o = ParseCommandLine({"--fault",         "1281:delay=200",
                               "--fault",         "all:error=0xC0000001",
                               "--fault",         "0x501:chunk=3",
                               "--fault",         "1025:stale",
                               "--fault",         "1025:length=9",
                               "--fault",         "129:drop",
                               "--rst-after",     "5",
                               "--stream-rate",   "250",
                               "--stream-size",   "3:51",
                               "--stream-sender", "2:127.1.1.1",
                               "--stream-dup",    "4"});
    EXPECT_EQ(o.faults.perCommand.at(1281).delay.count(), 200);
    // Guards the dereference on the next line, since the entry for all commands exists only once a
    // switch has set it.
    ASSERT_TRUE(o.faults.all);
    EXPECT_EQ(*o.faults.all->errorCode, 0xC0000001u);
    // Read through the hexadecimal key, this is the entry whose delay was checked above; a parser
    // that replaced entries would have lost one of the two values.
    EXPECT_EQ(o.faults.perCommand.at(0x501).chunk, 3u);
    EXPECT_TRUE(o.faults.perCommand.at(1025).stale);
    EXPECT_EQ(*o.faults.perCommand.at(1025).badLength, 9u);
    EXPECT_TRUE(o.faults.perCommand.at(129).drop);
    EXPECT_EQ(o.faults.rstAfter, 5u);
    EXPECT_DOUBLE_EQ(o.faults.streamRate, 250);
    // "3:51" splits into how often and what: every third packet, with a size of 51.
    EXPECT_EQ(o.faults.wrongSizeEvery, 3u);
    EXPECT_EQ(o.faults.wrongSize, 51u);
    EXPECT_EQ(o.faults.wrongSenderAddress, "127.1.1.1");
    EXPECT_EQ(o.faults.duplicateEvery, 4u);
    // A second command line covers forms that the first cannot show together with its own: a close
    // without a reset, a bare "error", and a sender option without an address.
    auto more = ParseCommandLine({"--fin-after", "7", "--stream-drop", "10", "--fault", "all:drop",
                                  "--fault", "all:delay=30", "--fault", "500:error",
                                  "--stream-sender", "6"});
    EXPECT_EQ(more.faults.finAfter, 7u);
    // Asking for one way of ending the connection must leave the other at 0, which means never.
    EXPECT_EQ(more.faults.rstAfter, 0u);
    EXPECT_EQ(more.faults.dropEvery, 10u);
    ASSERT_TRUE(more.faults.all);
    EXPECT_TRUE(more.faults.all->drop);
    EXPECT_EQ(more.faults.all->delay.count(), 30); // both switches on the same "all" entry
    // A bare "error" without "=CODE" falls back to the code 0xC0000000.
    EXPECT_EQ(*more.faults.perCommand.at(500).errorCode, 0xC0000000u);
    EXPECT_EQ(more.faults.wrongSenderEvery, 6u);
    // Without ":ADDRESS" the count is still stored and the address stays empty, which is how a
    // user of these settings can tell that none was given.
    EXPECT_TRUE(more.faults.wrongSenderAddress.empty());
}

TEST(CliOptions, DeviceTimingAndLimits)
{
    auto o =
        ParseCommandLine({"--timer-period", "2500", "--reset-delay", "1200", "--max-clients", "3"});
    EXPECT_EQ(o.config.timerTriggerPeriod, 2500u);
    EXPECT_EQ(o.config.resetDelay.count(), 1200);
    EXPECT_EQ(o.config.maxClients, 3u);
}

// Each row holds one mistake: an axis index past 2, an unknown word, a missing value, a fault
// without a switch, or an unknown option. The message has to name the option and point to --help.
TEST(CliOptions, MistakesAreRefusedWithTheOptionNamed)
{
    // The first row spells out its type because the element type of the list is deduced from it;
    // the bare braces after it are then converted to the same type.
    for (const std::vector<std::string> &bad : {std::vector<std::string>{"--axis", "3=incr"},
                                                {"--axis", "1=rotary"},
                                                {"--axis", "1=incr,jump"},
                                                {"--address", "localhost"},
                                                {"--firmware"},
                                                {"--firmware", "x1"},
                                                {"--fault", "1281"},
                                                {"--fault", "1281:explode"},
                                                {"--input", "1=2"},
                                                {"--stream-sender", "2:nowhere"},
                                                {"--whatever"}}) {
        try {
            ParseCommandLine(bad);
            // Records the failure and goes on, so one accepted mistake does not hide the rows
            // after it. An exception of another type is not caught here and ends the test as
            // failed.
            ADD_FAILURE() << bad[0] << " accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_NE(std::string(e.what()).find(bad[0]), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("--help"), std::string::npos) << e.what();
        }
    }
}

// Numbers outside what an option can take are refused with its range, not
// converted (a double out of an integer's range is undefined) or accepted
// to do nothing.
TEST(CliOptions, NumbersOutOfRangeAreRefused)
{
    // One refused option with its value, and a piece of the message that must state the allowed
    // range or form.
    struct Case {
        std::vector<std::string> args;
        const char *says;
    };
    // Many rows sit just past a limit: 140737488355328 is 2^47, 4294967296 is 2^32 and
    // 18446744073709551616 is 2^64, each one more than the largest value taken. Others catch
    // lenient number parsing: " 5" and "+5" would pass strtoul, 1e309 overflows a double, and
    // 1e-300 must not be rounded to the 0 that means off.
    const Case cases[] = {
        {{"--start", "0=1e22"}, "from -140737488355327 to 140737488355327"},
        {{"--start", "0=140737488355328"}, "from -140737488355327"},
        {{"--start", "0=1.5"}, "whole number of counts"},
        {{"--start", "3=0"}, "from 0 to 2"},
        {{"--ref-marks", "0=1e30,2"}, "number of counts"},
        {{"--ref-marks", "0=1,nan"}, "number of counts"},
        {{"--stream-rate", "1e-300"}, "from 0.1 to 1000000, or 0 = off"},
        {{"--stream-rate", "1e309"}, "from 0.1 to 1000000"},
        {{"--stream-rate", "nan"}, "from 0.1"},
        {{"--stream-rate", "-5"}, "from 0.1"},
        {{"--stream-rate", "inf"}, "from 0.1"},
        {{"--axis", "0=incr,ramp,2e9"}, "counts a second from -1000000000 to 1000000000"},
        {{"--axis", "0=incr,sine,-1"}, "cycles a second from 0 to 10000"},
        {{"--axis", "0=incr,sine,1,-5"}, "amplitude in counts from 0"},
        {{"--max-clients", "0"}, "from 1 to 1000"},
        {{"--max-clients", "1001"}, "from 1 to 1000"},
        {{"--timer-period", "0"}, "from 10 to 10000000"},
        {{"--timer-period", "10000001"}, "from 10 to 10000000"},
        {{"--reset-delay", "600001"}, "from 0 to 600000"},
        {{"--key-interval", "-1"}, "from 0 to 60000 (0 = off)"},
        {{"--firmware", "4294967296"}, "from 0 to 4294967295"},
        {{"--firmware", " 5"}, "whole number"},
        {{"--firmware", "+5"}, "whole number"},
        {{"--interface-version", "256.0"}, "from 0 to 255"},
        {{"--input", "4=1"}, "from 0 to 3"},
        {{"--input", "0=2"}, "from 0 to 1"},
        {{"--rst-after", "18446744073709551616"}, "(0 = never)"},
        {{"--stream-drop", "-1"}, "(0 = never)"},
        {{"--stream-size", "3:1473"}, "from 0 to 1472"},
        {{"--stream-size", "3:1:2"}, "N or N:SIZE"},
        {{"--fault", "1281:chunk=0"}, "from 1 to 1600"},
        {{"--fault", "1281:delay=600001"}, "from 0 to 600000"},
        {{"--fault", "4294967296:drop"}, "from 0 to 4294967295"},
    };
    for (const Case &c : cases) {
        try {
            ParseCommandLine(c.args);
            // Reads args[1] without a check, so every row needs both an option and a value.
            ADD_FAILURE() << c.args[0] << " " << c.args[1] << " accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_NE(std::string(e.what()).find(c.args[0]), std::string::npos) << e.what();
            // The value goes into the failure text because several rows share one option name.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.args[1] << ": " << e.what();
        }
    }
    // The ends of each range are taken.
    auto o = ParseCommandLine({"--start", "2=-140737488355327", "--ref-marks",
                               "1=1e3,140737488355327", "--stream-rate", "0", "--max-clients", "1",
                               "--timer-period", "10", "--axis", "0=incr,ramp,-1e9",
                               "--stream-size", "1:1472", "--firmware", "0xFFFFFFFF"});
    // The position range is symmetric: the lowest value is -(2^47-1), not the -2^47 that 48 bits
    // could hold.
    EXPECT_EQ(o.config.axes[2].start, -140737488355327);
    // Exponent notation is accepted for counts as long as the result is a whole number, so "1e3"
    // is 1000.
    EXPECT_EQ(o.config.axes[1].refMark1, 1000);
    EXPECT_EQ(o.config.axes[1].refMark2, 140737488355327);
    // Zero lies below the smallest rate of 0.1 but is taken as its own case, off.
    EXPECT_EQ(o.faults.streamRate, 0.0);
    EXPECT_EQ(o.config.maxClients, 1u);
    EXPECT_EQ(o.config.timerTriggerPeriod, 10u);
    EXPECT_DOUBLE_EQ(o.config.axes[0].motion.rate, -1e9);
    EXPECT_EQ(o.faults.wrongSize, 1472u);
    EXPECT_EQ(o.config.firmware, 0xFFFFFFFFu);
    EXPECT_EQ(ParseCommandLine({"--firmware", "010"}).config.firmware, 10u); // decimal, not octal
}

// The help text says each option's range and what 0 means.
TEST(CliOptions, HelpStatesRangesAndZero)
{
    const std::string help = tavosim::UsageText();
    // The fragments must match character by character, line breaks included: rewrapping the help
    // between "channel" and "number is N + 1" breaks this test.
    for (const char *text :
         {"axis N (0-2)", "input P (0-3)", "channel\nnumber is N + 1", "10 to 10000000",
          "1 to 1000 (default 8)", "0 = at once", "0 = off", "0 = never", "0.1 to 1000000 (0 = off",
          "-(2^47-1) to 2^47-1", "1 to 1600", "0 to 1472"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

// Both options only set a flag and return normally, leaving the printing to the caller. An empty
// command line is valid too.
TEST(CliOptions, HelpAndVersionAreFlags)
{
    EXPECT_TRUE(ParseCommandLine({"--version"}).version);
    EXPECT_FALSE(ParseCommandLine({"--version"}).help);
    EXPECT_TRUE(ParseCommandLine({"-h"}).help);
    EXPECT_FALSE(ParseCommandLine({}).version);
}

TEST(CliOptions, HelpNamesEveryOption)
{
    const std::string help = tavosim::UsageText();
    // This list is kept by hand. An option added to the parser but not to the help goes unnoticed
    // until its name is added here.
    for (const char *opt : {"--address",       "--axis",        "--start",
                            "--ref-marks",     "--firmware",    "--interface-version",
                            "--timer-period",  "--reset-delay", "--key-interval",
                            "--max-clients",   "--input",       "--fault",
                            "--rst-after",     "--fin-after",   "--stream-rate",
                            "--stream-drop",   "--stream-dup",  "--stream-size",
                            "--stream-sender", "--verbose",     "--help",
                            "--version"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

} // namespace
