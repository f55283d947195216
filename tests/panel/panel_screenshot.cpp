// Takes the documentation's picture of the panel: starts the device
// emulator in this process, connects the panel to it over the library,
// enters a value on the keypad and saves the window as the X server shows it.
//
//   xvfb-run -a -s "-screen 0 800x600x24" panel_screenshot docs/panel.png
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <functional>

#include "KeyButton.h"
#include "LcdView.h"
#include "MessageBoxReporter.h"
#include "PanelDialog.h"
#include "TavoLibrary.h"
#include "tavosim/emulator.h"

namespace {

// Lets the event loop run until `done` holds or five seconds have passed.
bool WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 5000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: panel_screenshot OUTPUT.png (run it under xvfb-run)\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavopanel"));

    tavosim::DeviceConfig config;
    config.axes[0].motion = {tavosim::MotionKind::Still, 0.0, 0.0};
    config.axes[0].start = -50565; // -12.3450 units
    tavosim::Emulator emulator(config);
    std::printf("panel_screenshot: emulator on %s\n", emulator.address().c_str());

    tavopanel::TavoLibrary library;
    tavopanel::MessageBoxReporter reporter;
    tavopanel::PanelDialog dialog(library, reporter);
    dialog.move(0, 0);
    dialog.show();
    auto *host = dialog.findChild<QComboBox *>(QStringLiteral("hostBox"));
    host->setEditText(QString::fromStdString(emulator.address()));
    dialog.findChild<QPushButton *>(QStringLiteral("startButton"))->click();
    auto *lcd = dialog.findChild<tavopanel::LcdView *>(QStringLiteral("lcdView"));
    if (!dialog.IsConnected() || !WaitFor([&] { return !lcd->Model().DisplayText().empty(); })) {
        std::fprintf(stderr, "panel_screenshot: the panel did not connect to the emulator at %s\n",
                     emulator.address().c_str());
        return 1;
    }
    std::printf("panel_screenshot: connected, pressing the arrow-down key for page 2\n");
    dialog.findChild<tavopanel::KeyButton *>(QStringLiteral("key1006"))->click();
    WaitFor([&] { return dialog.CurrentSoftKeyPage() == '2'; });
    QTest::qWait(300);

    const QRect frame = dialog.frameGeometry();
    const QPixmap shot =
        dialog.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "panel_screenshot: could not write %s; check the folder exists\n",
                     argv[1]);
        return 1;
    }
    std::printf("panel_screenshot: wrote %s (%dx%d)\n", argv[1], shot.width(), shot.height());
    return 0;
}
