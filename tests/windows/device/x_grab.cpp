// tavo_x_grab OUTPUT.png [X Y W H]: saves the X server's screen (or a part
// of it) as the server shows it; for the documentation's pictures of the
// Windows panel under wine (tests/windows/make_screenshot.sh).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: tavo_x_grab OUTPUT.png [X Y W H] (with DISPLAY set)\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    QPixmap shot = argc == 6 ? screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]),
                                                  std::atoi(argv[4]), std::atoi(argv[5]))
                             : screen->grabWindow(0);
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "tavo_x_grab: could not write %s; check the folder exists\n", argv[1]);
        return 1;
    }
    std::printf("tavo_x_grab: wrote %s (%dx%d)\n", argv[1], shot.width(), shot.height());
    return 0;
}
