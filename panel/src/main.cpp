// tavopanel: the remote front panel of an Orbel measuring display device.
#include <QApplication>

#include "MessageBoxReporter.h"
#include "PanelDialog.h"
#include "TavoLibrary.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tavopanel"));
  tavopanel::TavoLibrary library;
  tavopanel::MessageBoxReporter reporter;
  tavopanel::PanelDialog dialog(library, reporter);
  dialog.exec();
  return 0;
}
