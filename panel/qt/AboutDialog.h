// The about box: the program icon, its name and version, and an OK button.
#pragma once

#include <QDialog>

namespace tavopanel {

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
};

} // namespace tavopanel
