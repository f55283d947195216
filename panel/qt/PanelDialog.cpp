/*
 * Builds the panel's window and serves as the controller's shell: clicks, Enter and timer ticks go
 * to controller_, which acts back on the widgets through the PanelShell methods. The constructor
 * creates the LCD view and the search notice hidden and only sets the timer's interval; the shell
 * methods show them and start it later. The lamp has no widget of its own: paintEvent draws it
 * from the controller's connected state. The reporter is held by reference and must outlive the
 * dialog.
 */
#include "PanelDialog.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

#include "AboutDialog.h"
#include "ErrorReporter.h"
#include "KeyButton.h"
#include "LcdView.h"
#include "PanelFonts.h"
#include "PanelLayout.h"
#include "PanelPresets.h"
#include "PanelResources.h"
#include "QtRects.h"

namespace tavopanel {

namespace {

constexpr int kBackgroundBitmap = 133;

// Static texts are white on the textured background and, like the layout's
// statics, start at the top left of their place and wrap at blanks.
QLabel *WhiteText(const QString &text, const DialogRect &place, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setGeometry(Place(place));
    return label;
}

} // namespace

PanelDialog::PanelDialog(PanelLibrary &library, ErrorReporter &reporter, QWidget *parent)
    : QDialog(parent), reporter_(reporter), controller_(library, *this)
{
    InstallFontSubstitutes();
    setFont(DialogFont());
    setWindowTitle(QString::fromLatin1(PanelController::kCaption));
    // Always on top with a task-bar entry; the small tool-window caption is
    // the window manager's to give and would cost the task-bar entry here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Place(PanelLayout::Dialog).size());

    SetUpAboutEntry();
    setWindowIcon(PanelIcon());
    SetUpKeypad();
    backgroundBrush_ = QBrush(PanelBitmap(kBackgroundBitmap));

    lcdView_ = new LcdView(this);
    lcdView_->setObjectName(QStringLiteral("lcdView"));
    lcdView_->setGeometry(ToQRect(PanelLayout::Lcd));
    lcdView_->hide();

    lampRect_ = Place(PanelLayout::LampPlace);
    SetUpConnectionForm();

    pollTimer_.setInterval(kPollIntervalMs);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { controller_.PollTick(); });
}

PanelDialog::~PanelDialog()
{
    // Stopped first, so that no tick reaches the controller after Close.
    pollTimer_.stop();
    controller_.Close();
}

void PanelDialog::SetUpAboutEntry()
{
    const QString text = QString::fromUtf8("&Info über tavopanel...");
    if (text.isEmpty())
        return;
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    auto *about = new QAction(text, this);
    about->setObjectName(QStringLiteral("aboutAction"));
    about->setData(kAboutCommand);
    connect(about, &QAction::triggered, this, [this] { SystemCommand(kAboutCommand); });
    addAction(separator);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void PanelDialog::SetUpKeypad()
{
    for (const KeyDefinition &key : kKeypad) {
        auto *button = new KeyButton(this);
        button->setObjectName(QStringLiteral("key%1").arg(key.id));
        button->setText(QString::fromLatin1(key.layoutText));
        button->setGeometry(Place(key.place));
        const QColor face = key.face == KeyFace::Grey ? QColor(128, 128, 128) : QColor(0, 0, 0);
        button->SetColours(QColor(255, 255, 255), face);
        const QString fontFace = QString::fromLatin1(key.fontFace);
        if (key.symbol != 0) {
            button->SetFont(kFontHeight, kFontWeight, fontFace, key.symbol);
        } else {
            button->SetFont(kFontHeight, kFontWeight, fontFace);
        }
        // The lambda refers to the entry in kKeypad and holds no copy, so the table must outlive
        // the buttons.
        connect(button, &QPushButton::clicked, this, [this, &key] { controller_.KeyClicked(key); });
    }
}

void PanelDialog::SetUpConnectionForm()
{
    hostLabel_ = WhiteText(QStringLiteral("IP-Address or Hostname:"), PanelLayout::HostLabel, this);
    hostLabel_->setObjectName(QStringLiteral("hostLabel"));

    hostBox_ = new QComboBox(this);
    hostBox_->setObjectName(QStringLiteral("hostBox"));
    hostBox_->setEditable(true);
    hostBox_->setInsertPolicy(QComboBox::NoInsert);
    // The edit field takes the text as typed: an inline completion from the
    // presets would turn "192.168.0.2" into another device's address.
    hostBox_->setCompleter(nullptr);
    const QRect boxPlace = Place(PanelLayout::HostBox);
    // The layout's height is that of the dropped-down list; the edit field
    // keeps its natural height.
    hostBox_->setGeometry(boxPlace.x(), boxPlace.y(), boxPlace.width(),
                          hostBox_->sizeHint().height());
    // The count has to fit kHostPresets: a shorter table would be read past its end, and further
    // entries would not appear.
    for (int i = 0; i < 4; ++i)
        hostBox_->insertItem(i, QString::fromLatin1(kHostPresets[i]));
    hostBox_->setCurrentIndex(0);

    startButton_ = new QPushButton(QStringLiteral("Start"), this);
    startButton_->setObjectName(QStringLiteral("startButton"));
    // With auto-default a focused Start would take Enter as a click of its own; without it the key
    // goes on to keyPressEvent.
    startButton_->setAutoDefault(false);
    startButton_->setGeometry(Place(PanelLayout::StartButton));
    connect(startButton_, &QPushButton::clicked, this, [this] { controller_.StartConnection(); });

    searching_ = WhiteText(QStringLiteral("Searching..."), PanelLayout::Searching, this);
    searching_->setObjectName(QStringLiteral("searching"));
    searching_->hide();
    hostBox_->setFocus();
}

void PanelDialog::RunDefaultAction()
{
    controller_.DefaultAction();
}

void PanelDialog::ConnectTo(const QString &host)
{
    // HostText reads this box, so the new text has to be in it before the controller starts.
    hostBox_->setEditText(host);
    controller_.StartConnection();
}

std::string PanelDialog::HostText()
{
    // The bytes are in the system's local encoding, which SetCaption decodes again; ShowError
    // takes Latin-1 instead.
    return hostBox_->currentText().toLocal8Bit().toStdString();
}

void PanelDialog::SetCaption(const std::string &caption)
{
    setWindowTitle(QString::fromLocal8Bit(caption.data(), qsizetype(caption.size())));
}

void PanelDialog::HideConnectionForm()
{
    hostLabel_->hide();
    hostBox_->hide();
    startButton_->hide();
}

void PanelDialog::ShowSearching()
{
    searching_->show();
    // show() only schedules a paint; repaint() draws the label at once, even if the caller then
    // blocks the event loop.
    searching_->repaint();
}

void PanelDialog::HideSearching()
{
    searching_->hide();
}

void PanelDialog::ShowLcdView()
{
    lcdView_->show();
}

void PanelDialog::RepaintLamp()
{
    update(lampRect_);
}

void PanelDialog::StartPollTimer(int intervalMs)
{
    pollTimer_.start(intervalMs);
}

void PanelDialog::StopPollTimer()
{
    pollTimer_.stop();
}

void PanelDialog::ShowError(const std::string &caption, const std::string &message)
{
    // A reporter that opens a modal box runs an event loop inside this call, so pollTimer_ goes on
    // firing unless it was stopped before.
    reporter_.ShowError(this, QString::fromLatin1(caption.data(), qsizetype(caption.size())),
                        QString::fromLatin1(message.data(), qsizetype(message.size())));
}

void PanelDialog::UpdateLcdIndicators(const char *record)
{
    lcdView_->UpdateIndicators(record);
}

void PanelDialog::SetLcdDisplayText(const std::string &text)
{
    lcdView_->SetDisplayText(text);
    // The view's setter changes the model alone, so the repaint is asked for here.
    lcdView_->update();
}

void PanelDialog::SystemCommand(int command)
{
    // The low four bits are ignored, since Windows uses them itself in system commands: 0x0013
    // gives 0x0010 and opens the box, 0x0020 does not.
    if ((command & 0xFFF0) == kAboutCommand) {
        AboutDialog about(this);
        about.exec();
    }
}

void PanelDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundBrush_);
    // The lamp: the ellipse's outline in the lamp rectangle, then a filled
    // ellipse 3 pixels inside it.
    const QRect outline = lampRect_.adjusted(0, 0, -1, -1);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(Qt::NoBrush);
    // The 1-pixel pen adds a column and a row to the rectangle's size, hence the shrinking by 1: a
    // lamp 20 wide gets an ellipse of 19 that covers 20 pixels and stays within the area
    // RepaintLamp updates.
    painter.drawEllipse(outline);
    painter.setBrush(controller_.Connected() ? QColor(0, 255, 0) : QColor(255, 0, 0));
    painter.drawEllipse(outline.adjusted(3, 3, -3, -3));
}

void PanelDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that flag is masked out; with Shift, Ctrl
    // or Alt the key goes to QDialog.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        RunDefaultAction();
        event->accept();
        return;
    }
    // QDialog still handles the rest, such as Escape, which closes the window.
    QDialog::keyPressEvent(event);
}

} // namespace tavopanel
