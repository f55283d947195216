// The program tavopanel itself: an address on its command line fills the
// host box and connects at once; more than one is refused.
#include <QProcess>
#include <QtTest>

#include <chrono>

#include "tavosim/commands.h"
#include "tavosim/emulator.h"

using namespace std::chrono_literals;

namespace {

// Counts the LCD requests the emulator has recorded so far. The tally runs over its whole request
// list, so repeated calls show whether the panel is still polling.
std::size_t LcdPolls(tavosim::Emulator &emulator)
{
    std::size_t polls = 0;
    for (const auto &request : emulator.device().requests()) {
        // The comparison adds 1 for a match and 0 otherwise.
        polls += request.frame.code == tavosim::cmd::Get_LCD_Data;
    }
    return polls;
}

} // namespace

class TestPanelProgram : public QObject {
    Q_OBJECT

private slots:
    void addressOnTheCommandLineConnectsAtOnce()
    {
        // Declared before the process because its address goes on the command line, and so that it
        // outlives the QProcess object on every way out.
        tavosim::Emulator emulator;
        QProcess panel;
        panel.start(QStringLiteral(TAVOPANEL_EXE),
                    {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                     QString::fromStdString(emulator.address())});
        QVERIFY2(panel.waitForStarted(5000), qPrintable(panel.errorString()));
        // Asking for three polls shows that polling repeats, which a single request would not. The
        // macro keeps processing events while it waits.
        QTRY_VERIFY_WITH_TIMEOUT(LcdPolls(emulator) >= 3, 10000);
        panel.kill();
        QVERIFY(panel.waitForFinished(5000));
    }

    void moreThanOneAddressIsRefused()
    {
        QProcess panel;
        panel.start(QStringLiteral(TAVOPANEL_EXE),
                    {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                     QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
        // The refusal has to end the process by itself, and the exit code means something only
        // after that.
        QVERIFY(panel.waitForFinished(10000));
        QCOMPARE(panel.exitCode(), 2);
        QVERIFY(panel.readAllStandardError().contains("at most one device address"));
    }

    void helpNamesTheAddress()
    {
        QProcess panel;
        panel.start(QStringLiteral(TAVOPANEL_EXE), {QStringLiteral("--help")});
        QVERIFY(panel.waitForFinished(10000));
        QCOMPARE(panel.exitCode(), 0);
        QVERIFY(panel.readAllStandardOutput().contains(
            "Usage: tavopanel [--version] [--help] [ADDRESS]"));
    }
};

QTEST_MAIN(TestPanelProgram)
#include "panel_program_test.moc"
