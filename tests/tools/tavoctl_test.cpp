// tavoctl as a script sees it: exit statuses, JSON documents, stream
// recordings with their losses, and Ctrl-C, against the emulator.
#include "run_program.h"

#include "tavosim/commands.h"
#include "tavosim/emulator.h"
#include "tavosim/net.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const std::string kProgram = TAVOCTL_PATH;

// Puts the program's path in front of the arguments. A run that misses the 30 s limit also keeps
// exitStatus at -1, so the caller's own status check fails with it.
ProgramRun Tavoctl(std::vector<std::string> args, const std::string &interruptWhen = "")
{
    args.insert(args.begin(), kProgram);
    ProgramRun run = RunProgram(args, 30s, interruptWhen);
    EXPECT_TRUE(run.finished) << "tavoctl did not end within its deadline";
    return run;
}

std::string Describe(const ProgramRun &r)
{
    return "status " + std::to_string(r.exitStatus) + "\nout: " + r.out + "\nerr: " + r.err;
}

// One wrong command line, without the common options, and a piece of text that standard error must
// contain.
struct Mistake {
    std::vector<std::string> args;
    const char *message;
};

// Each is refused before tavoctl connects, so the answer is the same whether
// a device listens or not.
const Mistake kMistakes[] = {
    {{}, "A subcommand is required"},
    {{"frob"}, "unknown command 'frob'"},
    {{"position", "--fast"}, "--fast"},
    {{"position", "--axis", "3"}, "--axis"},
    {{"position", "--count", "3"}, "--count needs --watch"},
    {{"--timeout", "50", "info"}, "--timeout"},
    {{"key", "bogus"}, "'bogus' is no key name"},
    {{"key"}, "names is required"},
    {{"stream", "--count", "5"}, "stream needs --output FILE"},
    {{"stream", "--rate", "0", "--csv", "-"}, "--rate"},
    {{"stream", "--duration", "0", "--csv", "-"}, "--duration"},
    {{"stream", "--format", "xls", "--csv", "-"}, "--format"},
    {{"io", "--out", "5"}, "--out takes N=LEVEL"},
    {{"io", "--out", "4=1"}, "the output number must be a whole number from 0 to 3"},
    {{"reset", "--json"}, "--json is for"},
    {{"lcd", "--raw", "--json"}, "--raw and --json"},
    {{"info", "extra"}, "extra"},
};

TEST(Tavoctl, MistakesExitWithStatus2WithAndWithoutADevice)
{
    tavosim::Emulator emu;
    const std::string nobody = tavosim::UniqueLoopbackAddress(); // nothing listens there
    for (const std::string &address : {emu.address(), nobody}) {
        for (const Mistake &m : kMistakes) {
            // The common options come first, so the row with its own --timeout 50 passes that
            // option twice; its check needs only a complaint that names --timeout.
            std::vector<std::string> args{"-d", address, "--timeout", "300"};
            args.insert(args.end(), m.args.begin(), m.args.end());
            const ProgramRun r = Tavoctl(args);
            EXPECT_EQ(r.exitStatus, 2) << address << " " << m.message << "\n" << Describe(r);
            EXPECT_NE(r.err.find(m.message), std::string::npos) << Describe(r);
            EXPECT_NE(r.err.find("tavoctl --help"), std::string::npos) << Describe(r);
            EXPECT_EQ(r.out, "");
        }
    }
    // Checked after both rounds, so one number covers every run that was given the emulator's
    // address.
    EXPECT_EQ(emu.device().acceptedCount(), 0u) << "a mistake made tavoctl connect";
}

TEST(Tavoctl, HelpVersionAndAnAbsentDevice)
{
    const ProgramRun version = Tavoctl({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "tavoctl " TAVOCTL_VERSION "\n");
    // These runs name no device, so each command must give its help without one.
    for (const char *c :
         {"info", "connections", "position", "stream", "lcd", "key", "reset", "io"}) {
        const ProgramRun help = Tavoctl({c, "--help"});
        EXPECT_EQ(help.exitStatus, 0) << c;
        EXPECT_NE(help.out.find(std::string("Usage: tavoctl ") + c), std::string::npos) << help.out;
    }
    // A device that cannot be reached gives status 1, which a script can tell from the 2 of a
    // wrong command line.
    const ProgramRun absent =
        Tavoctl({"-d", tavosim::UniqueLoopbackAddress(), "--timeout", "300", "info"});
    EXPECT_EQ(absent.exitStatus, 1) << Describe(absent);
    EXPECT_NE(absent.err.find("Tavo_CantConnect"), std::string::npos) << absent.err;
    EXPECT_NE(absent.err.find("Check that the device is switched on"), std::string::npos)
        << absent.err;
}

TEST(Tavoctl, TimeoutBoundsEveryExchangeNotOnlyTheConnect)
{
    tavosim::Emulator emu;
    tavosim::Faults faults;
    // Only this one answer is late. The connect succeeds in time, so the failure has to come from
    // the limit on a single exchange.
    faults.perCommand[tavosim::cmd::GetMACAddress].delay = 5000ms;
    emu.setFaults(faults);
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun r = Tavoctl({"-d", emu.address(), "--timeout", "300", "info"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exitStatus, 1) << Describe(r);
    EXPECT_NE(r.err.find("reading the MAC address failed: Tavo_ConnTimeout"), std::string::npos)
        << r.err;
    // The bound lies below the 5 s delay, so waiting for the answer would fail, and far enough
    // above 300 ms to leave room for starting the process.
    EXPECT_LT(took, 4s) << "the exchange waited for the late answer";
}

// Turns a parse error into a test failure that shows the whole text. The caller then gets a null
// value, and looking up a key in a const null document throws, which ends the test.
json Parse(const std::string &text)
{
    try {
        return json::parse(text);
    } catch (const json::exception &e) {
        ADD_FAILURE() << e.what() << " in:\n" << text;
        return json{};
    }
}

TEST(Tavoctl, JsonDocumentsHaveTheDocumentedFields)
{
    tavosim::Emulator emu;
    const std::vector<std::string> d{"-d", emu.address(), "--json"};
    // Runs one command with the shared options, requires status 0 and a silent standard error, and
    // hands back standard output. The checks are EXPECT because a failed ASSERT returns without a
    // value, which a lambda that returns a string cannot do.
    auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> args = d;
        args.insert(args.end(), more.begin(), more.end());
        const ProgramRun r = Tavoctl(args);
        EXPECT_EQ(r.exitStatus, 0) << Describe(r);
        EXPECT_EQ(r.err, "");
        return r.out;
    };

    const json info = Parse(run({"info"}));
    EXPECT_EQ(info["tavoctl"], TAVOCTL_VERSION);
    EXPECT_TRUE(std::regex_search(info["library"]["file"].get<std::string>(),
                                  std::regex("/libtavolink\\.so")))
        << info["library"];
    EXPECT_TRUE(info["library"]["driver_id"].is_string());
    EXPECT_EQ(info["device"]["address"], emu.address());
    // Serial and firmware are compared as strings, so the leading zeros of the firmware must
    // survive.
    EXPECT_EQ(info["device"]["serial"], "12345678");
    EXPECT_EQ(info["device"]["firmware"], "00012345");
    EXPECT_EQ(info["device"]["interface_version"], "1.4");
    EXPECT_EQ(info["device"]["mac"], "02:54:41:56:4f:01");
    EXPECT_EQ(info["network"]["stored"], false);
    // The size checks are ASSERT because the lines after them index into the array.
    ASSERT_EQ(info["axes"].size(), 3u);
    EXPECT_EQ(info["axes"][2]["index"], 2);
    EXPECT_EQ(info["axes"][2]["interface"], "incremental");
    ASSERT_EQ(info["connections"].size(), 1u);
    // Local means the device's end of the link, hence the emulator's own address.
    EXPECT_EQ(info["connections"][0]["local_address"], emu.address());
    EXPECT_EQ(info["connections"][0]["local_port"], 1050);

    const json connections = Parse(run({"connections"}));
    // Still one entry after the info run, so the link of that earlier process is no longer listed.
    ASSERT_EQ(connections["connections"].size(), 1u);
    EXPECT_TRUE(connections["connections"][0]["remote_port"].is_number());

    // Choosing an axis shortens the array but does not renumber it: the single element sits at
    // place 0 and still says index 2.
    const json one = Parse(run({"position", "--axis", "2"}));
    ASSERT_EQ(one["axes"].size(), 1u);
    EXPECT_EQ(one["axes"][0]["index"], 2);
    // Both values come from one document, so they belong to the same reading. The ratio is 4096
    // counts to one unit: 8192 counts must show as 2.0.
    EXPECT_NEAR(one["axes"][0]["position"].get<double>(),
                one["axes"][0]["counts"].get<double>() / 4096, 1e-9);
    EXPECT_EQ(one["axes"][0]["status"], 0);

    // With --watch each document takes one line, so the output can be split at newlines and parsed
    // piece by piece. --count lets the command end by itself with status 0.
    std::istringstream lines(run({"position", "--watch", "--count", "3", "--interval", "20"}));
    int documents = 0;
    for (std::string line; std::getline(lines, line); ++documents) {
        const json doc = Parse(line);
        EXPECT_EQ(doc["axes"].size(), 3u);
        EXPECT_TRUE(std::regex_match(doc["time"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
    }
    EXPECT_EQ(documents, 3);

    // Output 2 must read back as set while its neighbour 1 stays at 0, which shows that the index
    // is not off by one.
    const json io = Parse(run({"io", "--out", "2=1"}));
    ASSERT_EQ(io["outputs"].size(), 4u);
    EXPECT_EQ(io["outputs"][2]["index"], 2);
    EXPECT_EQ(io["outputs"][2]["level"], 1);
    EXPECT_EQ(io["outputs"][1]["level"], 0);
    ASSERT_EQ(io["inputs"].size(), 4u);
    EXPECT_EQ(io["supplies"][0]["on"], true);

    const json lcd = Parse(run({"lcd"}));
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(lcd["record"].get<std::string>().rfind("posi", 0), 0u);
    EXPECT_EQ(lcd["display"].get<std::string>().size(), 12u);
    EXPECT_TRUE(lcd["unit"] == "mm" || lcd["unit"] == "inch");
    EXPECT_TRUE(lcd["indicators"].is_array());
}

// A recording split by kind of line; the column header is the first line that is no comment.
struct Recording {
    std::vector<std::string> comments, data;
    std::string header;
};

Recording ReadRecording(const std::string &text)
{
    Recording r;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Comments are sorted out first, wherever they stand, so the "# end" line after the data
        // does not become a data row.
        if (line.rfind("# ", 0) == 0)
            r.comments.push_back(line);
        else if (r.header.empty())
            r.header = line;
        else
            r.data.push_back(line);
    }
    return r;
}

// A file that cannot be opened gives an empty string, and the checks on the recording then fail.
std::string ReadFile(const std::filesystem::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pattern must fit the whole line, not a part of it. It is a regular expression, so a dot
// stands for any character unless it is escaped.
bool HasComment(const Recording &r, const std::string &pattern)
{
    for (const std::string &c : r.comments)
        if (std::regex_match(c, std::regex(pattern)))
            return true;
    return false;
}

TEST(TavoctlStream, CountsTheSamplesTheDeviceDroppedAndSaysSo)
{
    tavosim::Emulator emu;
    tavosim::Faults faults;
    faults.dropEvery = 10;
    emu.setFaults(faults);
    // The process id keeps test processes that run at the same time from writing to the same file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("tavoctl_test_" + std::to_string(::getpid()) + ".csv");
    const ProgramRun r = Tavoctl({"-d", emu.address(), "stream", "--rate", "1000", "--count", "200",
                                  "--csv", file.string()});
    const Recording rec = ReadRecording(ReadFile(file));
    // Removed before the first check, so a failed ASSERT further down leaves no file behind.
    std::filesystem::remove(file);
    // Status 3 sets a recording with losses apart from a clean one (0), a failure (1) and a wrong
    // command line (2), although all 200 samples were written.
    EXPECT_EQ(r.exitStatus, 3) << Describe(r);
    EXPECT_NE(r.err.find("samples were lost"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("[#"), std::string::npos) << "a progress bar on a pipe: " << r.err;

    EXPECT_TRUE(HasComment(rec, "# device: " + emu.address()));
    EXPECT_TRUE(HasComment(rec, "# serial: 12345678"));
    EXPECT_TRUE(HasComment(rec, "# firmware: 00012345"));
    EXPECT_TRUE(HasComment(rec, "# interface version: 1\\.4"));
    EXPECT_TRUE(HasComment(rec, "# trigger period: 1000 us"));
    EXPECT_TRUE(HasComment(rec, R"(# start: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"));
    EXPECT_TRUE(HasComment(rec, "#   position0: counts .*"));
    EXPECT_EQ(rec.header,
              "trigger,status0,position0,timestamp0,analogue0,status1,position1,timestamp1,"
              "analogue1,status2,position2,timestamp2,analogue2");
    ASSERT_EQ(rec.data.size(), 200u);

    // The gaps as the file shows them, against the totals tavoctl gives.
    uint64_t missing = 0, gaps = 0;
    // No row has come yet; the test for previous >= 0 below keeps the first row from counting as a
    // gap.
    long previous = -1;
    for (const std::string &line : rec.data) {
        const long trigger = std::stol(line.substr(0, line.find(',')));
        // Trigger numbers wrap at 65536. From 65534 to 1 the step is (1 - 65534 + 65536) % 65536 =
        // 3, so two samples are missing; without the added 65536 the remainder would be negative.
        const long step = (trigger - previous + 65536) % 65536;
        if (previous >= 0 && step > 1) {
            missing += static_cast<uint64_t>(step - 1);
            ++gaps;
        }
        previous = trigger;
    }
    EXPECT_GE(missing, 17u); // one in ten of about 220 sent
    // Built from the gaps found in the rows, then required both on standard error and in the
    // closing comment, so the tool's count has to agree exactly with its own file.
    const std::string totals =
        "200 samples, " + std::to_string(missing) + " lost in " + std::to_string(gaps) + " gaps";
    EXPECT_NE(r.err.find("tavoctl: stream: " + totals), std::string::npos) << r.err;
    EXPECT_TRUE(HasComment(rec, "# end: " + totals + ", 0 FIFO overflows"));
}

TEST(TavoctlStream, WithoutLossesStatus0AndQuietMeansNothingOnStandardError)
{
    tavosim::Emulator emu;
    // The recording goes to standard output here, while the summary still goes to standard error
    // and leaves the rows clean for a pipe.
    const ProgramRun counted =
        Tavoctl({"-d", emu.address(), "stream", "--rate", "500", "--count", "50", "--csv", "-"});
    EXPECT_EQ(counted.exitStatus, 0) << Describe(counted);
    EXPECT_EQ(ReadRecording(counted.out).data.size(), 50u);
    EXPECT_NE(counted.err.find("50 samples, 0 lost in 0 gaps, 0 FIFO overflows"), std::string::npos)
        << counted.err;

    const ProgramRun timed = Tavoctl(
        {"-d", emu.address(), "-q", "stream", "--rate", "200", "--duration", "0.5", "-o", "-"});
    EXPECT_EQ(timed.exitStatus, 0) << Describe(timed);
    EXPECT_EQ(timed.err, "");
    // A run limited by time has no exact number of rows, so the bounds leave half of the expected
    // count on either side.
    const size_t n = ReadRecording(timed.out).data.size();
    EXPECT_GT(n, 50u);
    EXPECT_LT(n, 150u); // about 100 in half a second at 200 a second
}

// 130 is the shell's 128 plus 2 for SIGINT. The program has to exit with it by itself: if the
// signal killed it, RunProgram would leave exitStatus at -1.
TEST(Tavoctl, CtrlCEndsEveryCommandWithStatus130)
{
    tavosim::Emulator emu;
    // The text belongs to the last of the three axes, so the signal comes once the watch is under
    // way and not during start-up.
    const ProgramRun watch =
        Tavoctl({"-d", emu.address(), "position", "--watch", "--interval", "20"}, "axis 2:");
    EXPECT_EQ(watch.exitStatus, 130) << Describe(watch);

    // A million samples at 200 a second take 5000 s, far beyond the deadline, so only the signal
    // can end this run in time. The newline in the awaited text ties it to the header row, after
    // the opening comments.
    const ProgramRun stream = Tavoctl(
        {"-d", emu.address(), "stream", "--rate", "200", "--count", "1000000", "--csv", "-"},
        "\ntrigger,");
    EXPECT_EQ(stream.exitStatus, 130) << Describe(stream);
    // The recording is closed properly and the device streams no more.
    EXPECT_NE(stream.out.find("\n# end: "), std::string::npos) << stream.out.substr(0, 2000);
    // The emulator may handle the stop a little after the process has ended, so its state is
    // awaited for up to 5 s instead of being read once.
    EXPECT_TRUE(
        emu.waitForModel([](const tavosim::DeviceModel &m) { return !m.state.streaming; }, 5s));

    // The same watch in JSON form: the quoted key shows that a document has begun to arrive before
    // the signal is sent.
    const ProgramRun json = Tavoctl(
        {"-d", emu.address(), "--json", "position", "--watch", "--interval", "20"}, "\"axes\"");
    EXPECT_EQ(json.exitStatus, 130) << Describe(json);
}

} // namespace
