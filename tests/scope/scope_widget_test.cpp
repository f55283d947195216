// tavoscope's widgets on the offscreen platform: the strip chart draws the
// min/max columns of its samples, pause/zoom/pan move the view as they
// should, and the window against the emulator shows loss marks for dropped
// datagrams, the status bits and input levels, and survives a device that
// is lost during a recording.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <hdf5.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "DeviceFeed.h"
#include "ScopeWindow.h"
#include "StripChart.h"
#include "tavosim/emulator.h"

using namespace tavoscope;

namespace {

// n samples 10 us apart of three different waves.
std::shared_ptr<DeviceFeed> Waves(std::size_t n, uint16_t firstTrigger = 0)
{
    // The feed has room for more than n samples, so none of this batch is overwritten.
    auto feed = std::make_shared<DeviceFeed>(n + 10);
    std::vector<Sample> batch(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The trigger number wraps at 65536, which 300000 samples do four times; the numbers stay
        // consecutive modulo 65536, so the wraps are not gaps.
        batch[i].trigger = static_cast<uint16_t>(firstTrigger + i);
        batch[i].axes[0].timestamp = static_cast<uint32_t>(10 * i);
        batch[i].axes[0].position = static_cast<int64_t>(40960 * std::sin(i * 1e-3));
        // A sawtooth from -6000 to 6688, beside a sine on axis 0 and a square wave on axis 2 that
        // changes sign every 5000 samples.
        batch[i].axes[1].position = static_cast<int64_t>(i % 977) * 13 - 6000;
        batch[i].axes[2].position = (i / 5000) % 2 ? 8192 : -8192;
    }
    feed->Ingest(batch.data(), n, false, 0.0);
    return feed;
}

// Apart from the trigger period everything keeps the emulator's defaults, so a test that needs
// drops, error bits or high inputs sets them itself.
tavosim::DeviceConfig QuietDevice()
{
    tavosim::DeviceConfig config;
    config.timerTriggerPeriod = 1000;
    return config;
}

} // namespace

// Qt Test runs each private slot as a test. QVERIFY and QCOMPARE return from the slot when they
// fail, so the cleanup at a slot's end is then skipped and its recording stays on disk.
class TestScopeWidgets : public QObject {
    Q_OBJECT

private slots:
    void chartDrawsTheMinMaxColumnsOfWhatIsInView()
    {
        auto feed = Waves(300000);
        StripChart chart(feed);
        chart.resize(700, 250);
        chart.View().SetSpan(1'000'000); // the last second: 100000 samples
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // repaint() paints before it returns, whereas update() would only queue a paint and leave
        // the Drawn values of an earlier one.
        chart.repaint();
        // The newest sample is at 2999990, so the view is 1999991..2999991. It holds the samples
        // from 2000000 to 2999990, exactly the 100000 summed up below.
        const int64_t t1 = feed->LatestTime() + 1, t0 = t1 - 1'000'000;
        QCOMPARE(chart.DrawnStart(), t0);
        for (int a = 0; a < kAxes; ++a) {
            std::vector<Column> want(static_cast<std::size_t>(chart.PlotWidth()));
            feed->Columns(a, t0, t1, want);
            const auto &got = chart.DrawnColumns(a);
            QCOMPARE(got.size(), want.size());
            uint64_t drawn = 0;
            for (std::size_t c = 0; c < got.size(); ++c) {
                QCOMPARE(got[c].min, want[c].min);
                QCOMPARE(got[c].max, want[c].max);
                drawn += got[c].count;
            }
            QCOMPARE(drawn, uint64_t{100000});
        }
        // Autoscale spans every visible value; a hidden axis is not drawn.
        auto [low, high] = chart.DrawnRange();
        // The square wave on axis 2 alone reaches -8192 and 8192, which is -2 and 2 in the chart's
        // scale of 4096 counts per unit.
        QVERIFY(low <= -8192 / 4096.0 && high >= 8192 / 4096.0);
        chart.SetAxisVisible(1, false);
        // A fixed range replaces the autoscaled one exactly, without widening it to fit the
        // samples.
        chart.SetFixedRange(-0.5, 0.25);
        chart.repaint();
        QVERIFY(chart.DrawnColumns(1).empty());
        QCOMPARE(chart.DrawnRange(), std::make_pair(-0.5, 0.25));
    }

    void pauseFreezesTheViewWheelZoomsDragPans()
    {
        auto feed = Waves(10000);
        StripChart chart(feed);
        chart.resize(600, 200);
        chart.View().SetSpan(50000);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        chart.repaint();
        const int64_t end = chart.DrawnEnd();
        QCOMPARE(end, feed->LatestTime() + 1); // the newest sample is in view
        chart.Pause();
        std::vector<Sample> more(1000);
        for (std::size_t i = 0; i < more.size(); ++i) {
            // Triggers and times carry on from the first batch, whose last sample was number 9999
            // at 99990, so the feed sees no gap.
            more[i].trigger = static_cast<uint16_t>(10000 + i);
            more[i].axes[0].timestamp = static_cast<uint32_t>(100000 + 10 * i);
        }
        feed->Ingest(more.data(), more.size(), false, 1.0);
        chart.repaint();
        QCOMPARE(chart.DrawnEnd(), end); // new samples do not move a paused view

        // This point is the plot's middle only as long as the plot begins 70 pixels from the
        // chart's left edge; a different margin would shift the zoom's anchor.
        QPoint middle(70 + chart.PlotWidth() / 2, 100);
        // An angle delta of 120 is one notch of an ordinary wheel, and one notch forward halves
        // the span from 50000 to 25000.
        QWheelEvent in(middle, chart.mapToGlobal(middle), {}, {0, 120}, Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &in);
        chart.repaint();
        QCOMPARE(chart.View().Span(), int64_t{25000});
        // The view was end - 50000..end, so its middle is end - 25000. The tolerance allows for
        // the pointer sitting on a whole pixel.
        QVERIFY(std::abs((chart.DrawnStart() + chart.DrawnEnd()) / 2 - (end - 25000)) <
                100); // the middle stays

        const int64_t before = chart.DrawnEnd();
        QTest::mousePress(&chart, Qt::LeftButton, {}, middle);
        // Dragging by a fifth of the plot's width moves the view by a fifth of its span, 25000 / 5
        // = 5000.
        QTest::mouseMove(&chart, middle + QPoint(chart.PlotWidth() / 5, 0));
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, middle + QPoint(chart.PlotWidth() / 5, 0));
        chart.repaint();
        QVERIFY(std::abs(chart.DrawnEnd() - (before - 5000)) < 100); // dragged right: earlier times
        chart.Resume();
        chart.repaint();
        // After Resume the view jumps to the samples that came in during the pause, whose newest
        // is at 109990.
        QCOMPARE(chart.DrawnEnd(), feed->LatestTime() + 1);
    }

    void droppedDatagramsShowAsLossMarks()
    {
        tavosim::Emulator emu(QuietDevice());
        tavosim::Faults faults;
        // At one sample per 1000 us this drops about 100 datagrams a second, so the five events
        // awaited below come well within the timeout.
        faults.dropEvery = 10;
        emu.setFaults(faults);
        ScopeSettings settings;
        settings.devices = {emu.address()};
        settings.trigger.periodUs = 1000;
        ScopeWindow window(settings);
        window.show();
        QVERIFY2(window.StartStreams(), window.Message().c_str());
        // The labels are found by object name, ending in the device's index; status labels add the
        // axis, as in status0_1. Renaming them in the window breaks these lookups.
        auto *loss = window.findChild<QLabel *>("loss0");
        QTRY_VERIFY_WITH_TIMEOUT(
            loss->text().contains(QRegularExpression("in ([5-9]|\\d\\d+) events")), 10000);
        // The label and the chart are brought up to date by hand, so the checks below do not
        // depend on when the window next refreshes.
        window.Refresh();
        window.Chart(0)->repaint();
        QVERIFY(window.Chart(0)->DrawnMarks() >= 5);
        // Each drop is one sample: as many samples lost as events.
        const auto m =
            QRegularExpression("lost: (\\d+) samples in (\\d+) events").match(loss->text());
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(1), m.captured(2));
        QVERIFY(window.findChild<QLabel *>("rate0")->text().contains("rate:"));
    }

    void statusBitsAndInputLevelsAreShown()
    {
        tavosim::Emulator emu(QuietDevice());
        emu.withModel([](tavosim::DeviceModel &m) { m.state.axes[1].errorMask = 1 | 4; });
        emu.setInputLevel(0, true);
        emu.setInputLevel(2, true);
        ScopeSettings settings;
        settings.devices = {emu.address()};
        ScopeWindow window(settings);
        window.show();
        QVERIFY2(window.StartStreams(), window.Message().c_str());
        auto *axis1 = window.findChild<QLabel *>("status0_1");
        auto *inputs = window.findChild<QLabel *>("inputs0");
        // Inputs 1 and 3 were never set and must read 0, not the dash of an unknown level. The
        // QTRY macros run the event loop while they wait, which lets the window update.
        QTRY_COMPARE_WITH_TIMEOUT(inputs->text(), QStringLiteral("inputs: 1 0 1 0"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(axis1->text().contains("errors: supply, signal"), 10000);
        // The error bits were set on axis 1 only and must not spill over to its neighbour.
        QVERIFY(window.findChild<QLabel *>("status0_0")->text().contains("errors: none"));
        emu.setInputLevel(2, false);
        QTRY_COMPARE_WITH_TIMEOUT(inputs->text(), QStringLiteral("inputs: 1 0 0 0"), 10000);
    }

    void severalDevicesEachHaveAChartAndAGroupInTheRecording()
    {
        tavosim::Emulator first(QuietDevice()), second(QuietDevice());
        // The process id keeps test programs running at the same time out of each other's folders.
        const auto dir =
            std::filesystem::temp_directory_path() / ("scope_two_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "two.h5").string();
        ScopeSettings settings;
        settings.devices = {first.address(), second.address()};
        settings.recordPath = file;
        ScopeWindow window(settings);
        window.show();
        QVERIFY2(window.StartStreams(), window.Message().c_str());
        QCOMPARE(window.DeviceCount(), std::size_t{2});
        QVERIFY2(window.StartRecording(), window.Message().c_str());
        // Both devices must have sent something before the recording stops, or one of the groups
        // could be empty.
        QVERIFY(first.waitForDatagrams(300, std::chrono::seconds(10)));
        QVERIFY(second.waitForDatagrams(300, std::chrono::seconds(10)));
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QLabel *>("rate1")->text().contains(
                                     QRegularExpression("received: [1-9]")),
                                 10000);
        // The recording has to be stopped before the file is opened below, since a plain read-only
        // open needs the writer to have closed it.
        QVERIFY(window.StopRecording());
        const auto summary = window.RecordingSummary();
        QCOMPARE(summary.size(), std::size_t{2});
        // rfind with position 0 tests for a prefix: the summaries come in the order of
        // settings.devices.
        QVERIFY(summary[0].rfind(first.address() + ":", 0) == 0);
        QVERIFY(summary[1].rfind(second.address() + ":", 0) == 0);
        const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        QVERIFY(f >= 0);
        for (const char *name : {"/device0/samples", "/device1/samples"}) {
            const hid_t d = H5Dopen2(f, name, H5P_DEFAULT);
            QVERIFY2(d >= 0, name);
            const hid_t space = H5Dget_space(d);
            hsize_t rows = 0;
            // rows has room for a single extent, so the samples dataset must be one-dimensional; a
            // second dimension would be written past it.
            H5Sget_simple_extent_dims(space, &rows, nullptr);
            H5Sclose(space);
            H5Dclose(d);
            QVERIFY2(rows > 0, name);
        }
        H5Fclose(f);
        std::filesystem::remove_all(dir);
    }

    void aDeviceLostDuringARecordingClosesTheFileAndTheViewGoesOn()
    {
        const auto dir =
            std::filesystem::temp_directory_path() / ("scope_lost_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "lost.h5").string();
        // Held by pointer so that the test can destroy the device while the window is still
        // recording from it.
        auto emu = std::make_unique<tavosim::Emulator>(QuietDevice());
        ScopeSettings settings;
        settings.devices = {emu->address()};
        settings.recordPath = file;
        ScopeWindow window(settings);
        window.show();
        QVERIFY2(window.StartStreams(), window.Message().c_str());
        QVERIFY2(window.StartRecording(), window.Message().c_str());
        // The spy has to exist before the device goes away, as it records only signals emitted
        // after its creation.
        QSignalSpy ended(&window, &ScopeWindow::recordingEnded);
        QVERIFY(emu->waitForDatagrams(300, std::chrono::seconds(10)));
        emu.reset(); // the device goes away
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        // The signal's first argument is false here: the recording ended because of the loss, not
        // by a normal stop.
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QVERIFY2(window.Message().find("lost") != std::string::npos, window.Message().c_str());
        QVERIFY(!window.Recording());
        QVERIFY(window.findChild<QLabel *>("title0")->text().contains("lost"));

        // The file was closed: it opens without SWMR and holds what was recorded.
        const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        QVERIFY(f >= 0);
        const hid_t d = H5Dopen2(f, "/device0/samples", H5P_DEFAULT);
        const hid_t space = H5Dget_space(d);
        hsize_t rows = 0;
        H5Sget_simple_extent_dims(space, &rows, nullptr);
        H5Sclose(space);
        H5Dclose(d);
        H5Fclose(f);
        // At least 300 datagrams were sent; the margin of 50 allows for some that did not reach
        // the recording.
        QVERIFY(rows >= 250);
        // The summary must give the same number of samples as the file really holds.
        QVERIFY(window.RecordingSummary().at(0).find(std::to_string(rows) + " samples") !=
                std::string::npos);

        // The view stays usable: pause, zoom, a refused recording with a reason, stop.
        window.SetPaused(true);
        // A paused view does not follow the newest time, so the 0 passed for it has no effect.
        window.Chart(0)->View().Zoom(0.5, 0.5, 0);
        window.Chart(0)->repaint();
        // With its device lost the window must refuse to record and say why in Message().
        QVERIFY(!window.StartRecording());
        QVERIFY2(window.Message().find("lost") != std::string::npos, window.Message().c_str());
        window.StopStreams();
        QVERIFY(!window.Streaming());
        QCOMPARE(window.findChild<QPushButton *>("start")->text(), QStringLiteral("Start"));
        std::filesystem::remove_all(dir);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestScopeWidgets)
#include "scope_widget_test.moc"
