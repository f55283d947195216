// The panel against the device emulator over the real library: connect,
// click keys, and see the LCD follow the emulator's device model.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <chrono>
#include <memory>
#include <string>

#include "KeyButton.h"
#include "LcdView.h"
#include "PanelDialog.h"
#include "PanelResources.h"
#include "RecordingReporter.h"
#include "TavoLibrary.h"
#include "tavosim/emulator.h"

using namespace tavopanel;
using namespace std::chrono_literals;

namespace {

// KeyRequests() compares this with the frame code of the logged requests, so the polling traffic
// in the same log does not count as key presses.
constexpr std::uint32_t kKeyCommand = 1538;

// The tests compare the display with exact strings such as "      0.0000", so the axes must start
// at zero and stay there. With a moving axis the view and the device record could also differ at
// the moment they are compared.
tavosim::DeviceConfig StillDevice()
{
    tavosim::DeviceConfig config;
    for (auto &axis : config.axes) {
        axis.motion = {tavosim::MotionKind::Still, 0.0, 0.0};
        axis.start = 0;
    }
    // The test clicks faster than a hand; the device's key pacing is not
    // what is tested here.
    config.minKeyInterval = std::chrono::milliseconds(0);
    return config;
}

} // namespace

class TestPanelEmulator : public QObject {
    Q_OBJECT

    std::unique_ptr<tavosim::Emulator> emulator;
    // The library and the reporter are declared before the dialog that is built on them. Members
    // are destroyed in reverse order, so the dialog goes first even if cleanup() has not run.
    std::unique_ptr<TavoLibrary> library;
    std::unique_ptr<tavopanel_test::RecordingReporter> reporter;
    std::unique_ptr<PanelDialog> dialog;

    KeyButton *Key(int id)
    {
        return dialog->findChild<KeyButton *>(QStringLiteral("key%1").arg(id));
    }
    LcdView *Lcd() { return dialog->findChild<LcdView *>(QStringLiteral("lcdView")); }

    // The string is copied inside the withModel() callback, so callers work on a snapshot and
    // never hold a reference into the emulator's model.
    std::string DeviceRecord()
    {
        std::string record;
        emulator->withModel([&](tavosim::DeviceModel &m) { record = m.lcdRecord(); });
        return record;
    }

    // The view shows the emulator's record: its display text and indicators.
    bool LcdMatchesDevice()
    {
        // One snapshot serves both comparisons; two calls could return records from before and
        // after a change.
        const std::string record = DeviceRecord();
        const LcdModel &shown = Lcd()->Model();
        // The text occupies bytes 5 to 16. The second comparison covers bytes 0 to 46, up to the
        // REF indicator, and takes a fixed length so that a NUL does not shorten it.
        return shown.DisplayText() == record.substr(5, 12) &&
               std::string(shown.Record().data(), 47) == record.substr(0, 47);
    }

    // For keys that the panel must send: it expects exactly one new key request and no new report.
    // Keys that are gated or refused are clicked with QTest::mouseClick directly.
    void Click(int id)
    {
        const std::size_t before = KeyRequests();
        const qsizetype reports = reporter->messages.size();
        QTest::mouseClick(Key(id), Qt::LeftButton);
        QCOMPARE(reporter->messages.size(), reports);
        // Checked without waiting, so the request has to be in the device's log when the click
        // returns. The LCD may follow later, which is why the next check retries for up to five
        // seconds.
        QVERIFY(KeyRequests() == before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(LcdMatchesDevice(), 5000);
    }

    std::size_t KeyRequests()
    {
        std::size_t n = 0;
        for (const auto &logged : emulator->device().requests())
            n += logged.frame.code == kKeyCommand;
        return n;
    }

private slots:
    void init()
    {
        // The emulator comes first because its address is typed into the host box below.
        emulator = std::make_unique<tavosim::Emulator>(StillDevice());
        library = std::make_unique<TavoLibrary>();
        reporter = std::make_unique<tavopanel_test::RecordingReporter>();
        dialog = std::make_unique<PanelDialog>(*library, *reporter);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->findChild<QComboBox *>(QStringLiteral("hostBox"))
            ->setEditText(QString::fromStdString(emulator->address()));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("startButton")),
                          Qt::LeftButton);
        QVERIFY2(reporter->messages.isEmpty(), qPrintable(reporter->messages.join('\n')));
        QVERIFY(dialog->IsConnected());
        QVERIFY(Lcd()->isVisible());
        // Waits for the first record, so that a test starts from a view that already agrees with
        // the device.
        QTRY_VERIFY_WITH_TIMEOUT(LcdMatchesDevice(), 5000);
    }

    void cleanup()
    {
        // The dialog must go before the library and reporter it was built with. Its destruction
        // has to end the connection, which the device confirms within five seconds while the
        // emulator still runs.
        dialog.reset();
        QVERIFY(emulator->device().waitForDisconnect(5000ms));
        reporter.reset();
        library.reset();
        emulator.reset();
    }

    void showsTheDeviceDisplay()
    {
        QCOMPARE(Lcd()->Model().DisplayText(), std::string("      0.0000"));
        QCOMPARE(dialog->CurrentSoftKeyPage(), '1');
        QVERIFY(dialog->IsPolling());
    }

    void enteredValueBecomesTheDisplay()
    {
        // While typing, the value stands right-aligned in the 12 characters as entered and SET is
        // '1'. ENTER turns 12.5 into 12.5000 and sets SET back to '0'.
        Click(1010); // 1
        Click(1014); // 2
        Click(1013); // .
        Click(1015); // 5
        QCOMPARE(Lcd()->Model().DisplayText(), std::string("        12.5"));
        QCOMPARE(Lcd()->Model().SetIndicator(), '1');
        Click(1021); // ENTER takes it
        QCOMPARE(Lcd()->Model().DisplayText(), std::string("     12.5000"));
        QCOMPARE(Lcd()->Model().SetIndicator(), '0');
    }

    void softKeysFollowThePagesOfTheDevice()
    {
        Click(1006); // arrow down: page 2
        // Click() waits for the view; the page that the dialog reports is waited for separately.
        QTRY_COMPARE(dialog->CurrentSoftKeyPage(), '2');
        Click(1004); // mm / inch
        QCOMPARE(Lcd()->Model().UnitFlag(), '1');
        // Soft key 1 is not sent on page 2.
        const std::size_t before = KeyRequests();
        QTest::mouseClick(Key(1001), Qt::LeftButton);
        QCOMPARE(KeyRequests(), before);
        Click(1003); // distance to go
        QCOMPARE(Lcd()->Model().DistanceToGoFlag(), '1');
        Click(1007); // arrow up: page 1, where no soft key is sent
        QTRY_COMPARE(dialog->CurrentSoftKeyPage(), '1');
        const std::size_t onPage1 = KeyRequests();
        for (int id = 1001; id <= 1004; ++id)
            QTest::mouseClick(Key(id), Qt::LeftButton);
        QCOMPARE(KeyRequests(), onPage1);
        // A soft key that is held back is silent: it causes neither a request nor a report.
        QVERIFY(reporter->messages.isEmpty());
    }

    void lockedKeypadIsReportedAndEnterResumesPolling()
    {
        emulator->withModel([](tavosim::DeviceModel &m) { m.state.panel.keypadLocked = true; });
        // Not Click(), because this key press is meant to add a report.
        QTest::mouseClick(Key(1015), Qt::LeftButton);
        QCOMPARE(reporter->messages,
                 QStringList{QStringLiteral("not allowed key or key commands too fast")});
        QVERIFY(!dialog->IsPolling());
        emulator->withModel([](tavosim::DeviceModel &m) { m.state.panel.keypadLocked = false; });
        // The keypad is unlocked before ENTER is pressed, so this key is accepted and polling
        // starts again. The refused 5 leaves no trace: the next entry shows a lone 7.
        QTest::mouseClick(Key(1021), Qt::LeftButton);
        QVERIFY(dialog->IsPolling());
        Click(1012); // 7
        QCOMPARE(Lcd()->Model().DisplayText(), std::string("           7"));
    }
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestPanelEmulator)
#include "panel_emulator_test.moc"
