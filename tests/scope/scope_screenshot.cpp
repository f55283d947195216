// Takes docs/scope.png: tavoscope streaming 10 kHz from the in-process
// emulator, whose axes swing and ramp, with every 2000th datagram dropped
// so that loss marks show, one encoder error and two inputs high.
// Not a test; tests/scope/make_screenshot.sh runs it.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>

#include "ScopeWindow.h"
#include "StripChart.h"
#include "tavosim/emulator.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: scope_screenshot FILE.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    tavosim::DeviceConfig config;
    config.axes[0].motion = {tavosim::MotionKind::Sine, 1.5, 12288.0};
    config.axes[1].motion = {tavosim::MotionKind::Ramp, 8192.0, 0.0};
    config.axes[2].motion = {tavosim::MotionKind::Sine, 0.4, 20480.0};
    config.axes[2].start = 0;
    tavosim::Emulator emu(config);
    tavosim::Faults faults;
    faults.dropEvery = 2000;
    emu.setFaults(faults);
    emu.withModel([](tavosim::DeviceModel &m) { m.state.axes[2].errorMask = 4; });
    emu.setInputLevel(0, true);
    emu.setInputLevel(3, true);

    tavoscope::ScopeSettings settings;
    settings.devices = {emu.address()};
    settings.trigger.periodUs = 100;
    settings.spanSeconds = 1;
    settings.recordPath = "/tmp/scope-screenshot.h5";
    tavoscope::ScopeWindow window(settings);
    window.resize(1100, 520);
    window.show();
    if (!window.StartStreams() || !window.StartRecording()) {
        std::fprintf(stderr, "scope_screenshot: %s\n", window.Message().c_str());
        return 1;
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2500)
        app.processEvents(QEventLoop::AllEvents, 20);
    window.Refresh();
    const bool ok = window.grab().save(QString::fromLocal8Bit(argv[1]));
    window.StopRecording();
    std::remove("/tmp/scope-screenshot.h5");
    if (!ok)
        std::fprintf(stderr, "scope_screenshot: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}
