// Shows the panel's error messages. The program shows a modal box; tests
// put a recorder in its place.
#pragma once

#include <QString>

class QWidget;

namespace tavopanel {

class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // Blocks until the user has seen the message.
    virtual void ShowError(QWidget *parent, const QString &caption, const QString &message) = 0;
};

} // namespace tavopanel
