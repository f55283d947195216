// Takes the place of the modal error box: records each message.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "ErrorReporter.h"

namespace tavopanel_test {

class RecordingReporter : public tavopanel::ErrorReporter {
public:
    QStringList messages;
    QStringList captions;
    // Runs while the "box" is open, as the event loop would.
    std::function<void()> whileShown;

    void ShowError(QWidget *, const QString &caption, const QString &message) override
    {
        captions << caption;
        messages << message;
        if (whileShown)
            whileShown();
    }
};

} // namespace tavopanel_test
