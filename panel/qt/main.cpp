// tavopanel: the remote front panel of an Orbel measuring display device.
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include <QFile>
#include <QImage>

#include <array>

#include "LcdRecord.h"
#include "LcdView.h"
#include "MessageBoxReporter.h"
#include "PanelDialog.h"
#include "TavoLibrary.h"

namespace {

// --render-lcd RECORD IMAGE ...: draws each record file (the bytes of a
// device reply, at most 100 are taken) as the LCD view shows it, into an
// image file (BMP, PNG, by the name); the Windows panel has the same switch,
// so that the two can be compared.
int RenderRecords(const QStringList &pairs)
{
    if (pairs.isEmpty() || pairs.size() % 2 != 0) {
        std::fprintf(stderr, "tavopanel: --render-lcd takes pairs of RECORD and IMAGE files\n");
        return 2;
    }
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        QFile in(pairs[i]);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tavopanel: cannot read the record file %s; check the path\n",
                         qPrintable(pairs[i]));
            return 1;
        }
        std::array<char, tavopanel::kLcdBufferSize> record{};
        in.read(record.data(), qint64(record.size()));
        tavopanel::LcdView view;
        view.UpdateIndicators(record.data());
        view.SetDisplayText(tavopanel::RecordDisplayText(record.data()));
        if (!view.Picture().save(pairs[i + 1])) {
            std::fprintf(stderr, "tavopanel: cannot write the image %s; check the folder exists\n",
                         qPrintable(pairs[i + 1]));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before the toolkit starts, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tavopanel %s\n", TAVOPANEL_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: tavopanel [--version] [--help] [ADDRESS]\n"
                        "The remote front panel of an Orbel device: choose or type the device's\n"
                        "address and press Start. With ADDRESS (a host name or IPv4 address) it\n"
                        "fills the address field and connects at once.\n"
                        "The toolkit's own options (-platform, ...) apply.\n");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavopanel"));
    // The toolkit has taken its own options out; what is left is ours.
    const QStringList args = QApplication::arguments().mid(1);
    if (!args.isEmpty() && args.first() == QStringLiteral("--render-lcd")) {
        return RenderRecords(args.mid(1));
    }
    if (args.size() > 1) {
        std::fprintf(stderr, "tavopanel: give at most one device address (see tavopanel --help)\n");
        return 2;
    }
    tavopanel::TavoLibrary library;
    tavopanel::MessageBoxReporter reporter;
    tavopanel::PanelDialog dialog(library, reporter);
    if (!args.isEmpty()) {
        // Once the window is up, so that "Searching..." shows while it connects.
        QTimer::singleShot(0, &dialog, [&dialog, host = args.first()] { dialog.ConnectTo(host); });
    }
    dialog.exec();
    return 0;
}
