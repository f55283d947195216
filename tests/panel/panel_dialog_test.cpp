// The panel dialog on a fake library: connecting, polling, error reports,
// the keypad's codes and gating, closing.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "FakeLibrary.h"
#include "KeyButton.h"
#include "LcdView.h"
#include "PaintCounter.h"
#include "PanelDialog.h"
#include "PanelResources.h"
#include "RecordBuilder.h"
#include "RecordingReporter.h"

using namespace tavopanel;
using namespace tavopanel_test;

namespace {

const QString kInvalidHandleText =
    QStringLiteral("The handle passed to any Tavo* function is invalid");

} // namespace

// Drives the real dialog with mouse and key events, over a fake library that logs the calls with
// their arguments and a reporter that collects the error messages. Polling runs on the dialog's
// own timer, so the effect of a changed record is awaited with the helpers below and not read at
// once.
class TestPanelDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeLibrary> library;
    std::unique_ptr<RecordingReporter> reporter;
    std::unique_ptr<PanelDialog> dialog;

    // Looks a widget up by type and object name. qFatal() ends the whole run on a wrong name,
    // which is clearer than a crash on a null pointer in the middle of a test.
    template <typename T>
    T *Child(const char *name)
    {
        T *child = dialog->findChild<T *>(QString::fromLatin1(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    // The temporary string lives until the end of the full expression, so the pointer from
    // qPrintable() is valid during the lookup.
    KeyButton *Key(int id) { return Child<KeyButton>(qPrintable(QStringLiteral("key%1").arg(id))); }
    LcdView *Lcd() { return Child<LcdView>("lcdView"); }

    // Nothing happens at once: the dialog gets the new record at its next poll.
    void Feed(const RecordBuilder &record) { library->record = record.bytes(); }

    // Clicks Start and waits for the first accepted record.
    void ConnectWith(const RecordBuilder &record)
    {
        Feed(record);
        QTest::mouseClick(Child<QPushButton>("startButton"), Qt::LeftButton);
        // A failing QVERIFY returns from this helper only; the calling test is marked failed but
        // runs on.
        QVERIFY(dialog->IsConnected());
        QTRY_VERIFY(library->Count("GetLcdData") >= 1);
    }

    void WaitForPage(char page) { QTRY_COMPARE(dialog->CurrentSoftKeyPage(), page); }

    // Counts from the present number of polls: with 4 made and 3 asked for, it waits for 7. Tests
    // that expect no effect use it to be sure that the record was read.
    void WaitForTicks(int ticks)
    {
        const int target = library->Count("GetLcdData") + ticks;
        QTRY_VERIFY(library->Count("GetLcdData") >= target);
    }

    QRgb DialogPixel(int x, int y) { return dialog->grab().toImage().pixel(x, y); }

private slots:
    // Qt Test calls init() before and cleanup() after each test slot, so each starts with a new,
    // unconnected dialog. The library and the reporter come first because the dialog takes both.
    void init()
    {
        library = std::make_unique<FakeLibrary>();
        reporter = std::make_unique<RecordingReporter>();
        dialog = std::make_unique<PanelDialog>(*library, *reporter);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    void cleanup()
    {
        // The dialog goes first, since its destruction still calls Close on the library.
        dialog.reset();
        reporter.reset();
        library.reset();
    }

    void startsInTheConnectionForm()
    {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Orbel Ethernet"));
        QCOMPARE(dialog->size(), QSize(614, 280));
        QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!dialog->windowIcon().isNull());
        auto *box = Child<QComboBox>("hostBox");
        QVERIFY(box->isEditable());
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(box->currentText(), QStringLiteral("127.0.0.1"));
        auto *label = Child<QLabel>("hostLabel");
        QCOMPARE(label->text(), QStringLiteral("IP-Address or Hostname:"));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(Child<QPushButton>("startButton")->text(), QStringLiteral("Start"));
        QVERIFY(!Child<QLabel>("searching")->isVisible());
        QCOMPARE(Child<QLabel>("searching")->text(), QStringLiteral("Searching..."));
        // Both statics draw from the top left of their places, as the layout's do.
        for (const char *name : {"hostLabel", "searching"}) {
            QCOMPARE(Child<QLabel>(name)->alignment(), Qt::AlignLeft | Qt::AlignTop);
            QCOMPARE(Child<QLabel>(name)->palette().color(QPalette::WindowText), QColor(Qt::white));
        }
        QCOMPARE(Child<QLabel>("searching")->geometry(), QRect(120, 98, 87, 16));
        QCOMPARE(Child<QLabel>("hostLabel")->geometry(), QRect(39, 41, 69, 31));
        QVERIFY(!Lcd()->isVisible());
        QCOMPARE(Lcd()->geometry(), QRect(22, 22, 326, 173));
        for (int id = 1001; id <= 1021; ++id)
            QVERIFY(Key(id)->isVisible());
        QCOMPARE(Key(1001)->geometry(), QRect(44, 218, 45, 41));
        QCOMPARE(Key(1021)->geometry(), QRect(497, 218, 96, 41));
        QCOMPARE(dialog->LampRect(), QRect(11, 229, 21, 20));
        // The lamp spans x 11 to 31 and y 229 to 248, so (21, 239) is its middle: 11 + 10 and 229
        // + 10.
        QCOMPARE(DialogPixel(21, 239), qRgb(255, 0, 0)); // red lamp
        QVERIFY(!dialog->IsPolling());
    }

    void backgroundIsTheTiledTexture()
    {
        const QImage texture = PanelBitmap(133).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage picture = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // One point lies beyond the first tile: x = 400 falls on column 400 - 2 * 168 = 64. The
        // texture is 296 pixels high and the dialog 280, so it does not repeat downwards.
        for (const QPoint &p : {QPoint(3, 5), QPoint(400, 10), QPoint(5, 270)}) {
            QCOMPARE(picture.pixel(p), texture.pixel(p.x() % 168, p.y() % 296));
        }
    }

    void startConnectsToTheFirstPreset()
    {
        ConnectWith(RecordBuilder());
        // The calls are checked by position: lookup, open, first poll. ConnectWith() has waited
        // for the poll, so index 2 exists.
        QCOMPARE(library->calls.at(0).name, std::string("GetHostIP"));
        QCOMPARE(library->calls.at(0).text, std::string("127.0.0.1"));
        QCOMPARE(library->calls.at(1).name, std::string("Open"));
        QCOMPARE(library->calls.at(1).a, std::int64_t(0x7f000001));
        QCOMPARE(library->calls.at(1).b, std::int64_t(5000));
        QCOMPARE(library->calls.at(1).text, std::string("50"));
        QCOMPARE(library->calls.at(2).name, std::string("GetLcdData"));
        QCOMPARE(library->calls.at(2).a, std::int64_t(7));
        QCOMPARE(library->calls.at(2).b, std::int64_t(100));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Orbel Ethernet:  127.0.0.1"));
        QCOMPARE(dialog->DeviceHandleValue(), 7);
        QVERIFY(dialog->IsPolling());
        QVERIFY(Lcd()->isVisible());
        QVERIFY(!Child<QLabel>("searching")->isVisible());
        QVERIFY(!Child<QComboBox>("hostBox")->isVisible());
        QVERIFY(!Child<QPushButton>("startButton")->isVisible());
        QCOMPARE(DialogPixel(21, 239), qRgb(0, 255, 0)); // green lamp
        QCOMPARE(DialogPixel(11, 239), qRgb(0, 0, 0));   // the lamp's outline
        QVERIFY(reporter->messages.isEmpty());
    }

    void enterStartsOnceAndIsIgnoredWhenConnected()
    {
        Feed(RecordBuilder());
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QVERIFY(dialog->IsConnected());
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QTest::keyClick(dialog.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(library->Count("Open"), 1);
        QCOMPARE(dialog->DeviceHandleValue(), 7);
    }

    // What the user types is the host, also when it begins like a preset;
    // Start and the Enter key in the host box both take it.
    void typedHostIsTakenAsTyped()
    {
        const struct {
            const char *typed;
            bool enterKey;
        } cases[] = {
            {"192.168.0.2", false}, {"192.168.0.2", true}, {"o", false}, {"o", true}, {"12", true}};
        for (const auto &c : cases) {
            // Each case needs an unconnected dialog and an empty call list; Qt Test renews them
            // between slots, not within a loop.
            cleanup();
            init();
            auto *box = Child<QComboBox>("hostBox");
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            box->lineEdit()->selectAll();
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
            QCOMPARE(box->currentText(), QString::fromLatin1(c.typed));
            if (c.enterKey) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                QTest::mouseClick(Child<QPushButton>("startButton"), Qt::LeftButton);
            }
            // Enter could reach both the box and the dialog's default action; a single lookup
            // shows that it started one connection.
            QVERIFY2(library->Count("GetHostIP") == 1, c.typed);
            QCOMPARE(library->calls.at(0).text, std::string(c.typed));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Orbel Ethernet:  ") + c.typed);
            // An editable combo box by default adds an entered text to its list on Return; the
            // presets must stay four.
            QCOMPARE(box->count(), 4);
        }
    }

    void unresolvableHostIsReportedAndTheWindowStaysSearching()
    {
        library->hostResult = kHostNotFound;
        Child<QComboBox>("hostBox")->setEditText(QStringLiteral("nosuchdevice"));
        QTest::mouseClick(Child<QPushButton>("startButton"), Qt::LeftButton);
        QCOMPARE(reporter->messages,
                 QStringList{QStringLiteral("gethostbyname() could not resolve hostname")});
        QCOMPARE(reporter->captions, QStringList{QStringLiteral("tavopanel")});
        QCOMPARE(library->calls.at(0).text, std::string("nosuchdevice"));
        QCOMPARE(library->Count("Open"), 0);
        // The caption is already set although the lookup failed, and the form does not come back.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Orbel Ethernet:  nosuchdevice"));
        QVERIFY(Child<QLabel>("searching")->isVisible());
        QVERIFY(!Child<QComboBox>("hostBox")->isVisible());
        QVERIFY(!Lcd()->isVisible());
        QVERIFY(!dialog->IsConnected());
        QVERIFY(!dialog->IsPolling());
    }

    void failedOpenIsReportedAndNothingPolls()
    {
        // The lookup succeeds here and Open fails. The lamp stays red, as it turns green with a
        // connection and not with the attempt.
        library->openResult = kConnTimeout;
        QTest::mouseClick(Child<QPushButton>("startButton"), Qt::LeftButton);
        QCOMPARE(reporter->messages, QStringList{QStringLiteral("connection timeout")});
        QVERIFY(Child<QLabel>("searching")->isVisible());
        QVERIFY(!dialog->IsConnected());
        QVERIFY(!dialog->IsPolling());
        QCOMPARE(DialogPixel(21, 239), qRgb(255, 0, 0));
    }

    void recordWithAnotherTagIsIgnored()
    {
        RecordBuilder record;
        record.Tag("pos ").Set(30, '2');
        ConnectWith(record);
        // Three more polls make sure that the record was read and dropped, and is not merely still
        // on its way.
        WaitForTicks(3);
        QVERIFY(reporter->messages.isEmpty());
        QVERIFY(dialog->IsPolling());
        QCOMPARE(dialog->CurrentSoftKeyPage(), '\0');
        QCOMPARE(Lcd()->Model().SoftKeyPage(), '\0');
        QCOMPARE(Lcd()->Model().DisplayText(), std::string());
    }

    void equalRecordsRepaintOnceAndByte20AloneNotAtAll()
    {
        // Connecting with an ignored record gets the LCD view shown and painted while its model is
        // still empty, so that these first paints are not counted later.
        RecordBuilder ignored;
        ignored.Tag("pos ");
        ConnectWith(ignored);
        WaitForTicks(2);
        auto *counter = new PaintCounter(Lcd());
        RecordBuilder record;
        record.Text("      12.500");
        Feed(record);
        // The record changes both indicators and text, yet one paint is expected: Qt merges update
        // requests made before the next paint.
        QTRY_COMPARE(counter->count, 1);
        QCOMPARE(Lcd()->Model().DisplayText(), std::string("      12.500"));
        WaitForTicks(3);
        QCOMPARE(counter->count, 1);
        // Byte 20 reaches the model without a paint, while the text and byte 41 further down each
        // bring one more.
        record.Set(20, '1');
        Feed(record);
        WaitForTicks(3);
        QCOMPARE(counter->count, 1);
        QCOMPARE(Lcd()->Model().UnitFlag(), '1');
        record.Text("      12.501");
        Feed(record);
        QTRY_COMPARE(counter->count, 2);
        record.Set(41, '1');
        Feed(record);
        QTRY_COMPARE(counter->count, 3);
    }

    void errorDuringPollingShowsOneBoxAndStopsPolling()
    {
        ConnectWith(RecordBuilder());
        library->lcdResult = kConnTimeout;
        QTRY_COMPARE(reporter->messages.size(), 1);
        QCOMPARE(reporter->messages.at(0), QStringLiteral("connection timeout"));
        QVERIFY(!dialog->IsPolling());
        const int polls = library->Count("GetLcdData");
        // A timer still running would poll about four times in this wait.
        QTest::qWait(4 * PanelDialog::kPollIntervalMs);
        QCOMPARE(library->Count("GetLcdData"), polls);
        QCOMPARE(reporter->messages.size(), 1);
        QVERIFY(dialog->IsConnected());
        QCOMPARE(DialogPixel(21, 239), qRgb(0, 255, 0)); // the lamp stays green

        // ENTER on the keypad sends its key and polling resumes.
        library->lcdResult = 0;
        // The library must answer normally again before the click, or the resumed polling would
        // report a second error.
        QTest::mouseClick(Key(1021), Qt::LeftButton);
        QCOMPARE(library->KeysSent(), std::vector<std::int64_t>{14});
        QVERIFY(dialog->IsPolling());
        WaitForTicks(2);
        QCOMPARE(reporter->messages.size(), 1);
    }

    void keyCodesOnPageThree()
    {
        RecordBuilder record;
        record.Set(30, '3');
        ConnectWith(record);
        // Soft keys send according to the page in the last accepted record, so the clicks wait
        // until page 3 has arrived; there every key of the table sends its code.
        WaitForPage('3');
        std::vector<std::int64_t> expected;
        for (const KeyDefinition &key : kKeypad) {
            QTest::mouseClick(Key(key.id), Qt::LeftButton);
            expected.push_back(key.code);
        }
        QCOMPARE(library->KeysSent(), expected);
        QCOMPARE(library->calls.at(library->calls.size() - 2).a, std::int64_t(7));
        QVERIFY(reporter->messages.isEmpty());
    }

    void softKeysAreGatedByThePage()
    {
        // Codes 17 to 20 belong to keys 1001 to 1004: page 1 sends none, page 2 leaves out the
        // first, page 3 sends all four.
        const struct {
            char page;
            std::vector<std::int64_t> sent;
        } cases[] = {{'1', {}}, {'2', {18, 19, 20}}, {'3', {17, 18, 19, 20}}};
        RecordBuilder record;
        ConnectWith(record);
        for (const auto &c : cases) {
            library->calls.clear();
            record.Set(30, c.page);
            Feed(record);
            WaitForPage(c.page);
            for (int id = 1001; id <= 1004; ++id)
                QTest::mouseClick(Key(id), Qt::LeftButton);
            QCOMPARE(library->KeysSent(), c.sent);
        }
        QVERIFY(reporter->messages.isEmpty());
    }

    void aReplyOfThirtyBytesHasNoPageAndSendsNoSoftKey()
    {
        RecordBuilder record;
        record.Set(30, '3');
        ConnectWith(record);
        WaitForPage('3');
        // A reply of 30 bytes ends at index 29, just short of byte 30, which holds the page. Bytes
        // past the end count as '\0', so the earlier page 3 must be gone and not linger.
        library->recordLength = 30;
        record.Set(24, '1'); // so that the picture changes and is taken
        Feed(record);
        WaitForPage('\0');
        QCOMPARE(Lcd()->Model().RefIndicator(), '\0');
        library->calls.clear();
        QTest::mouseClick(Key(1001), Qt::LeftButton);
        QTest::mouseClick(Key(1004), Qt::LeftButton);
        QVERIFY(library->KeysSent().empty());
    }

    void holdingAKeySendsNothingUntilItIsReleased()
    {
        ConnectWith(RecordBuilder());
        QTest::mousePress(Key(1015), Qt::LeftButton);
        QVERIFY(library->KeysSent().empty());
        QTest::mouseRelease(Key(1015), Qt::LeftButton);
        QCOMPARE(library->KeysSent(), std::vector<std::int64_t>{5});
    }

    void refusedKeyStopsPollingUntilEnter()
    {
        ConnectWith(RecordBuilder());
        library->keyResult = kKeyError;
        // Counting cannot give -1, so a callback that never ran does not pass for zero polls.
        int pollsWhileShown = -1;
        // Runs while the message is up. qWait() keeps the event loop going, so a timer not yet
        // stopped would poll here; a count of 0 shows that it stops before the report.
        reporter->whileShown = [&] {
            const int before = library->Count("GetLcdData");
            QTest::qWait(3 * PanelDialog::kPollIntervalMs);
            pollsWhileShown = library->Count("GetLcdData") - before;
        };
        QTest::mouseClick(Key(1015), Qt::LeftButton);
        QCOMPARE(reporter->messages,
                 QStringList{QStringLiteral("not allowed key or key commands too fast")});
        QCOMPARE(pollsWhileShown, 0);
        QVERIFY(!dialog->IsPolling());
        // Later messages must not run the callback again; it also holds references to locals of
        // this test.
        reporter->whileShown = nullptr;

        // A status the error table does not hold repeats the previous message.
        library->keyResult = 2;
        QTest::mouseClick(Key(1010), Qt::LeftButton);
        QCOMPARE(reporter->messages.size(), 2);
        QCOMPARE(reporter->messages.at(1),
                 QStringLiteral("not allowed key or key commands too fast"));

        library->keyResult = 0;
        QTest::mouseClick(Key(1021), Qt::LeftButton);
        // Refused keys are in the list too: 5 and 1 went to the library and were answered with an
        // error.
        QCOMPARE(library->KeysSent(), (std::vector<std::int64_t>{5, 1, 14}));
        QVERIFY(dialog->IsPolling());
        WaitForTicks(1);
    }

    // ENTER sends its key with handle 0 and then polls once; each of the two calls fails and
    // brings its own message, after which polling stops.
    void enterBeforeAConnectionShowsTwoBoxes()
    {
        QTest::mouseClick(Key(1021), Qt::LeftButton);
        QCOMPARE(library->KeysSent(), std::vector<std::int64_t>{14});
        QCOMPARE(library->calls.at(0).a, std::int64_t(0));
        QTRY_COMPARE(reporter->messages.size(), 2);
        QCOMPARE(reporter->messages, (QStringList{kInvalidHandleText, kInvalidHandleText}));
        QVERIFY(!dialog->IsPolling());
        QCOMPARE(library->Count("GetLcdData"), 1);
    }

    void closingBeforeAConnectionClosesHandleZero()
    {
        dialog.reset();
        QCOMPARE(library->Count("Close"), 1);
        QCOMPARE(library->calls.back().a, std::int64_t(0));
        QVERIFY(reporter->messages.isEmpty());
    }

    void closingAfterAConnectionClosesIt()
    {
        ConnectWith(RecordBuilder());
        // reject() hides the dialog, and its destruction follows; the count of 1 shows that the
        // two together close the handle only once.
        dialog->reject(); // Escape or the close box
        QVERIFY(!dialog->isVisible());
        dialog.reset();
        QCOMPARE(library->Count("Close"), 1);
        QCOMPARE(library->calls.back().a, std::int64_t(7));
    }

    void aboutEntryOpensTheAboutBox()
    {
        QAction *about = dialog->findChild<QAction *>(QStringLiteral("aboutAction"));
        QVERIFY(about);
        QCOMPARE(about->text(), QString::fromUtf8("&Info über tavopanel..."));
        QCOMPARE(about->data().toInt(), PanelDialog::kAboutCommand);
        // An index above 0 also makes sure that the entry before it exists for the next check.
        QVERIFY(dialog->actions().indexOf(about) > 0);
        QVERIFY(dialog->actions().at(dialog->actions().indexOf(about) - 1)->isSeparator());
        QString title;
        QStringList texts;
        // trigger() does not return while the modal box is open, so the timer is set first and
        // fires inside the box's event loop. It reads the texts and then clicks the button to
        // close the box; without the click the test would hang.
        QTimer::singleShot(0, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            title = box->windowTitle();
            for (QLabel *label : box->findChildren<QLabel *>())
                texts << label->text();
            box->findChild<QPushButton *>(QStringLiteral("1"))->click();
        });
        about->trigger();
        QCOMPARE(title, QString::fromUtf8("Info über tavopanel"));
        QVERIFY(texts.contains(QStringLiteral("tavopanel Version 1.0.0.2")));
        // Other commands take the default path and open nothing.
        dialog->SystemCommand(0xF020);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

// The macro supplies main(); the moc output follows because the Q_OBJECT class is defined in this
// source.
QTEST_MAIN(TestPanelDialog)
#include "panel_dialog_test.moc"
