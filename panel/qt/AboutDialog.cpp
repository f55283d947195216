/*
 * Builds the about box in its constructor from fixed rectangles in AboutLayout; the OK button
 * closes it through QDialog::accept.
 */
#include "AboutDialog.h"

#include <QLabel>
#include <QPushButton>

#include "PanelFonts.h"
#include "PanelLayout.h"
#include "PanelResources.h"
#include "QtRects.h"

namespace tavopanel {

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Info über tavopanel"));
    setFont(DialogFont());
    setFixedSize(Place(AboutLayout::Dialog).size());

    // The dialog is the parent of each child widget, so Qt deletes them with it and no pointer is
    // kept.
    auto *icon = new QLabel(this);
    icon->setPixmap(PanelIcon().pixmap(32, 32));
    icon->setGeometry(Place(AboutLayout::Icon));

    auto *title = new QLabel(QStringLiteral("tavopanel Version 1.0.0.2"), this);
    title->setGeometry(Place(AboutLayout::Title));
    auto *second = new QLabel(QStringLiteral("Remote front panel for Orbel devices"), this);
    second->setGeometry(Place(AboutLayout::SecondLine));

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setGeometry(Place(AboutLayout::OkButton));
    // Makes Enter press OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace tavopanel
