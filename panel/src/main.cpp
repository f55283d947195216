// tavopanel: the remote front panel of an Orbel measuring display device.
#include <QApplication>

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
          "Usage: tavopanel [--version] [--help]\n"
          "The remote front panel of an Orbel device: choose or type the device's\n"
          "address and press Start. The toolkit's own options (-platform, ...) apply.\n");
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tavopanel"));
  tavopanel::TavoLibrary library;
  tavopanel::MessageBoxReporter reporter;
  tavopanel::PanelDialog dialog(library, reporter);
  dialog.exec();
  return 0;
}
