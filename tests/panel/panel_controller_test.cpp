// The panel's controller without a toolkit: what it asks of the front end
// and of the library while connecting, polling, reporting and clicking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeLibrary.h"
#include "KeyTable.h"
#include "PanelController.h"
#include "PanelShell.h"
#include "RecordBuilder.h"

using namespace tavopanel;
using namespace tavopanel_test;

namespace {

// Records what the controller asks of the front end, one word each.
class RecordingShell : public PanelShell {
public:
    std::string host = "127.0.0.1";
    // SetCaption() and HostText() leave no entry here, so the event lists say nothing about when
    // the caption is set.
    std::vector<std::string> events;
    std::vector<std::string> errors;
    bool timerRunning = false;
    std::string caption;
    std::string displayText;

    std::string HostText() override { return host; }
    void SetCaption(const std::string &text) override { caption = text; }
    void HideConnectionForm() override { events.push_back("hide form"); }
    void ShowSearching() override { events.push_back("searching"); }
    void HideSearching() override { events.push_back("hide searching"); }
    void ShowLcdView() override { events.push_back("lcd"); }
    void RepaintLamp() override { events.push_back("lamp"); }
    void StartPollTimer(int intervalMs) override
    {
        // The interval becomes part of the entry, so that comparing the list checks it too.
        events.push_back("timer " + std::to_string(intervalMs));
        timerRunning = true;
    }
    void StopPollTimer() override
    {
        events.push_back("stop");
        timerRunning = false;
    }
    void ShowError(const std::string &boxCaption, const std::string &message) override
    {
        events.push_back("error");
        errors.push_back(boxCaption + ": " + message);
    }
    void UpdateLcdIndicators(const char *) override { events.push_back("indicators"); }
    void SetLcdDisplayText(const std::string &text) override
    {
        events.push_back("text");
        displayText = text;
    }
};

// GoogleTest builds a new fixture for each test, so events and library calls do not carry over.
// The tests call the controller directly, and PollTick() stands for a timer tick.
class PanelControllerTest : public ::testing::Test {
protected:
    FakeLibrary library;
    RecordingShell shell;
    // Declared last because it takes the two others: members are built in this order and destroyed
    // in reverse.
    PanelController controller{library, shell};

    // The id must be in the key table, since the lookup result is dereferenced at once.
    const KeyDefinition &Key(int id) { return *FindKey(id); }
};

// The whole sequence is compared, so a changed order fails as well as a missing step. Handle 7 is
// what the fake library gives out.
TEST_F(PanelControllerTest, StartShowsSearchingThenTheLcdAndPolls)
{
    controller.StartConnection();
    EXPECT_EQ(shell.caption, "Orbel Ethernet:  127.0.0.1");
    EXPECT_EQ(shell.events, (std::vector<std::string>{"hide form", "searching", "lamp", "timer 100",
                                                      "hide searching", "lcd"}));
    EXPECT_TRUE(controller.Connected());
    EXPECT_EQ(controller.DeviceHandle(), 7);
}

TEST_F(PanelControllerTest, EnterOnceConnectedOpensNoSecondConnection)
{
    controller.DefaultAction();
    ASSERT_TRUE(controller.Connected());
    // A second Open would now return 8, so both the call count and the handle would give it away.
    library.openedHandle = 8;
    controller.DefaultAction();
    EXPECT_EQ(library.Count("Open"), 1);
    EXPECT_EQ(controller.DeviceHandle(), 7);
}

TEST_F(PanelControllerTest, FailedOpenStaysSearchingWithOneReport)
{
    library.openResult = kConnTimeout;
    controller.StartConnection();
    EXPECT_EQ(shell.errors, std::vector<std::string>{"tavopanel: connection timeout"});
    // With the error as the last entry, neither the searching text was hidden nor the LCD view
    // shown after it.
    EXPECT_EQ(shell.events.back(), "error");
    EXPECT_FALSE(controller.Connected());
    EXPECT_FALSE(shell.timerRunning);
}

TEST_F(PanelControllerTest, PollTakesDisplayRecordsOnlyAndTextOnChange)
{
    controller.StartConnection();
    shell.events.clear();
    // The tag decides: a tick with a "pos " record passes nothing on to the shell.
    library.record = RecordBuilder().Tag("pos ").bytes();
    controller.PollTick();
    EXPECT_TRUE(shell.events.empty());
    library.record = RecordBuilder().Text("      12.500").Set(30, '2').bytes();
    controller.PollTick();
    // The second tick brings an equal record: the indicators are passed on again, the text is not
    // because it has not changed.
    controller.PollTick();
    EXPECT_EQ(shell.events, (std::vector<std::string>{"indicators", "text", "indicators"}));
    EXPECT_EQ(shell.displayText, "      12.500");
    EXPECT_EQ(controller.SoftKeyPage(), '2');
}

TEST_F(PanelControllerTest, KeyErrorStopsPollingUntilEnter)
{
    controller.StartConnection();
    library.keyResult = kKeyError;
    controller.KeyClicked(Key(1015));
    EXPECT_FALSE(shell.timerRunning);
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.errors[0], "tavopanel: not allowed key or key commands too fast");
    // The refused key stops the timer but leaves polling enabled; the two states are separate, and
    // ENTER starts the timer again.
    EXPECT_TRUE(controller.PollingEnabled());
    library.keyResult = 0;
    controller.KeyClicked(Key(kEnterKeyId));
    EXPECT_TRUE(shell.timerRunning);
    EXPECT_EQ(library.KeysSent(), (std::vector<std::int64_t>{5, 14}));
}

TEST_F(PanelControllerTest, CloseClosesTheHandleInUseOrZero)
{
    // Close() also calls the library before a connection exists, with handle 0.
    controller.Close();
    controller.StartConnection();
    controller.Close();
    std::vector<std::int64_t> closed;
    for (const auto &call : library.calls) {
        if (call.name == "Close")
            closed.push_back(call.a);
    }
    EXPECT_EQ(closed, (std::vector<std::int64_t>{0, 7}));
}

} // namespace
