/*
 * Shows an error in a modal box and returns once the user closes it.
 */
#include "MessageBoxReporter.h"

#include <QMessageBox>

namespace tavopanel {

void MessageBoxReporter::ShowError(QWidget *parent, const QString &caption, const QString &message)
{
    QMessageBox::critical(parent, caption, message);
}

} // namespace tavopanel
