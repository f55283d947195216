// The modal message box with an error icon.
#pragma once

#include "ErrorReporter.h"

namespace tavopanel {

class MessageBoxReporter : public ErrorReporter {
public:
    void ShowError(QWidget *parent, const QString &caption, const QString &message) override;
};

} // namespace tavopanel
