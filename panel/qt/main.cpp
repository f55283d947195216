// tavopanel: the remote front panel of an Orbel measuring display device.
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "MessageBoxReporter.h"
#include "PanelDialog.h"
#include "TavoLibrary.h"

int main(int argc, char* argv[]) {
  // Answered before the toolkit starts, so that they work without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tavopanel %s\n", TAVOPANEL_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: tavopanel [--version] [--help] [ADDRESS]\n"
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
