// The command line of tavosim.
#include "cli_options.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tavosim::ParseCommandLine;

TEST(CliOptions, DeviceOptions) {
  auto o = ParseCommandLine({"-a", "127.3.4.5", "--axis", "2=venor22,sine,0.5,4096", "--axis=3=none",
                             "--firmware", "999", "--interface-version", "1.12", "--start", "1=-4096",
                             "--ref-marks", "1=10,20", "--input", "4=1", "--key-interval", "0", "-v"});
  EXPECT_EQ(o.address, "127.3.4.5");
  EXPECT_EQ(o.config.axes[1].interface, tavosim::AxisInterface::Venor22);
  EXPECT_EQ(o.config.axes[1].motion.kind, tavosim::MotionKind::Sine);
  EXPECT_DOUBLE_EQ(o.config.axes[1].motion.rate, 0.5);
  EXPECT_DOUBLE_EQ(o.config.axes[1].motion.amplitude, 4096);
  EXPECT_EQ(o.config.axes[2].interface, tavosim::AxisInterface::Absent);
  EXPECT_EQ(o.config.firmware, 999u);
  EXPECT_EQ(o.config.interfaceVersion, 0x010C0000u);
  EXPECT_EQ(o.config.axes[0].start, -4096);
  EXPECT_EQ(o.config.axes[0].refMark2, 20);
  ASSERT_EQ(o.inputs.size(), 1u);
  EXPECT_EQ(o.inputs[0], std::make_pair(3, true));
  EXPECT_EQ(o.config.minKeyInterval.count(), 0);
  EXPECT_TRUE(o.verbose);
  EXPECT_EQ(ParseCommandLine({"--interface-version", "0x01030000"}).config.interfaceVersion, 0x01030000u);
}

TEST(CliOptions, FaultOptions) {
  auto o = ParseCommandLine({"--fault", "1281:delay=200", "--fault", "all:error=0xC0000001",
                             "--fault", "0x501:chunk=3", "--fault", "1025:stale", "--fault", "1025:length=9",
                             "--fault", "129:drop", "--rst-after", "5", "--stream-rate", "250",
                             "--stream-size", "3:51", "--stream-sender", "2:127.1.1.1", "--stream-dup", "4"});
  EXPECT_EQ(o.faults.perCommand.at(1281).delay.count(), 200);
  ASSERT_TRUE(o.faults.all);
  EXPECT_EQ(*o.faults.all->errorCode, 0xC0000001u);
  EXPECT_EQ(o.faults.perCommand.at(0x501).chunk, 3u);
  EXPECT_TRUE(o.faults.perCommand.at(1025).stale);
  EXPECT_EQ(*o.faults.perCommand.at(1025).badLength, 9u);
  EXPECT_TRUE(o.faults.perCommand.at(129).drop);
  EXPECT_EQ(o.faults.rstAfter, 5u);
  EXPECT_DOUBLE_EQ(o.faults.streamRate, 250);
  EXPECT_EQ(o.faults.wrongSizeEvery, 3u);
  EXPECT_EQ(o.faults.wrongSize, 51u);
  EXPECT_EQ(o.faults.wrongSenderAddress, "127.1.1.1");
  EXPECT_EQ(o.faults.duplicateEvery, 4u);
  auto more = ParseCommandLine({"--fin-after", "7", "--stream-drop", "10", "--fault", "all:drop",
                                "--fault", "all:delay=30", "--fault", "500:error", "--stream-sender", "6"});
  EXPECT_EQ(more.faults.finAfter, 7u);
  EXPECT_EQ(more.faults.rstAfter, 0u);
  EXPECT_EQ(more.faults.dropEvery, 10u);
  ASSERT_TRUE(more.faults.all);
  EXPECT_TRUE(more.faults.all->drop);
  EXPECT_EQ(more.faults.all->delay.count(), 30);  // both switches on the same "all" entry
  EXPECT_EQ(*more.faults.perCommand.at(500).errorCode, 0xC0000000u);
  EXPECT_EQ(more.faults.wrongSenderEvery, 6u);
  EXPECT_TRUE(more.faults.wrongSenderAddress.empty());
}

TEST(CliOptions, DeviceTimingAndLimits) {
  auto o = ParseCommandLine({"--timer-period", "2500", "--reset-delay", "1200", "--max-clients", "3"});
  EXPECT_EQ(o.config.timerTriggerPeriod, 2500u);
  EXPECT_EQ(o.config.resetDelay.count(), 1200);
  EXPECT_EQ(o.config.maxClients, 3u);
}

TEST(CliOptions, MistakesAreRefusedWithTheOptionNamed) {
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--axis", "4=incr"}, {"--axis", "1=rotary"}, {"--axis", "1=incr,jump"},
        {"--address", "localhost"}, {"--firmware"}, {"--firmware", "x1"}, {"--fault", "1281"},
        {"--fault", "1281:explode"}, {"--input", "1=2"}, {"--stream-sender", "2:nowhere"}, {"--whatever"}}) {
    try {
      ParseCommandLine(bad);
      ADD_FAILURE() << bad[0] << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(bad[0]), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("--help"), std::string::npos) << e.what();
    }
  }
}

TEST(CliOptions, HelpAndVersionAreFlags) {
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
  EXPECT_FALSE(ParseCommandLine({"--version"}).help);
  EXPECT_TRUE(ParseCommandLine({"-h"}).help);
  EXPECT_FALSE(ParseCommandLine({}).version);
}

TEST(CliOptions, HelpNamesEveryOption) {
  const std::string help = tavosim::UsageText();
  for (const char* opt : {"--address", "--axis", "--start", "--ref-marks", "--firmware", "--interface-version",
                          "--timer-period", "--reset-delay", "--key-interval", "--max-clients", "--input",
                          "--fault", "--rst-after", "--fin-after", "--stream-rate", "--stream-drop",
                          "--stream-dup", "--stream-size", "--stream-sender", "--verbose", "--help", "--version"})
    EXPECT_NE(help.find(opt), std::string::npos) << opt;
}

}  // namespace
