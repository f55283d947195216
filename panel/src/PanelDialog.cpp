/*
 * Runs the whole panel in the dialog class: StartConnection resolves the host, opens the device
 * and starts the timer, whose PollTick fetches a record, checks it and passes it to the LCD view.
 * KeyClicked sends keys, using the soft-key page that the last accepted record left in
 * SoftKeyPage. GetHostIP, Open, GetLcdData and SetKey leave their result in LastError, where 0
 * means success; ReportError reads it from there, stops the polling, shows the text and clears it.
 * PollingEnabled holds ticks back during a key send.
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
#include "PanelLibrary.h"
#include "PanelPresets.h"
#include "PanelResources.h"
#include "QtRects.h"

namespace tavopanel {

namespace {

constexpr int kBackgroundBitmap = 133;

// Static texts are white on the textured background and, like the layout's
// statics, start at the top left of their place and wrap at blanks.
QLabel* WhiteText(const QString& text, const DialogRect& place, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  label->setGeometry(Place(place));
  return label;
}

}  // namespace

PanelDialog::PanelDialog(PanelLibrary& library, ErrorReporter& reporter, QWidget* parent)
    : QDialog(parent), library_(library), reporter_(reporter) {
  InstallFontSubstitutes();
  setFont(DialogFont());
  setWindowTitle(QStringLiteral("Orbel Ethernet"));
  // Always on top with a task-bar entry; the small tool-window caption is
  // the window manager's to give and would cost the task-bar entry here.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(Place(PanelLayout::Dialog).size());

  SetUpAboutEntry();
  setWindowIcon(PanelIcon());
  SetUpKeypad();
  // A textured brush repeats its bitmap, so the texture fills the window whatever its size.
  backgroundBrush_ = QBrush(PanelBitmap(kBackgroundBitmap));
  Connected = false;

  lcdView_ = new LcdView(this);
  lcdView_->setObjectName(QStringLiteral("lcdView"));
  lcdView_->setGeometry(ToQRect(PanelLayout::Lcd));
  lcdView_->hide();

  PreviousDisplayText.clear();
  lampRect_ = Place(PanelLayout::LampPlace);
  SetUpConnectionForm();
  PollingEnabled = true;

  // Sets the interval only; ticks begin when StartConnection or KeyClicked starts the timer.
  PollTimer.setInterval(kPollIntervalMs);
  connect(&PollTimer, &QTimer::timeout, this, &PanelDialog::PollTick);
}

PanelDialog::~PanelDialog() {
  // The timer stops first, so that no tick can use the handle once it is closed.
  PollTimer.stop();
  library_.Close(DeviceHandle);
}

void PanelDialog::SetUpAboutEntry() {
  const QString text = QString::fromUtf8("&Info über tavopanel...");
  if (text.isEmpty()) return;
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  auto* about = new QAction(text, this);
  about->setObjectName(QStringLiteral("aboutAction"));
  about->setData(kAboutCommand);
  connect(about, &QAction::triggered, this, [this] { SystemCommand(kAboutCommand); });
  addAction(separator);
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void PanelDialog::SetUpKeypad() {
  for (const KeyDefinition& key : kKeypad) {
    auto* button = new KeyButton(this);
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
    // `key` refers to the table entry itself, so kKeypad must live as long as the buttons.
    connect(button, &QPushButton::clicked, this, [this, &key] { KeyClicked(key); });
  }
}

void PanelDialog::SetUpConnectionForm() {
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
  for (int i = 0; i < 4; ++i) hostBox_->insertItem(i, QString::fromLatin1(kHostPresets[i]));
  hostBox_->setCurrentIndex(0);

  startButton_ = new QPushButton(QStringLiteral("Start"), this);
  startButton_->setObjectName(QStringLiteral("startButton"));
  // Enter is left to keyPressEvent, whose RunDefaultAction refuses a second connection; an
  // auto-default button with the focus would click itself.
  startButton_->setAutoDefault(false);
  startButton_->setGeometry(Place(PanelLayout::StartButton));
  connect(startButton_, &QPushButton::clicked, this, &PanelDialog::StartConnection);

  searching_ = WhiteText(QStringLiteral("Searching..."), PanelLayout::Searching, this);
  searching_->setObjectName(QStringLiteral("searching"));
  searching_->hide();
  hostBox_->setFocus();
}

void PanelDialog::RunDefaultAction() {
  // A second connection would leave the first one open on the device.
  if (Connected) return;
  searching_->show();
  StartConnection();
}

void PanelDialog::StartConnection() {
  const QString host = hostBox_->currentText();
  // Kept in a member as local 8-bit bytes for the library, while the title below uses the
  // unconverted text.
  host_ = host.toLocal8Bit().toStdString();
  setWindowTitle(QStringLiteral("Orbel Ethernet:  ") + host);
  hostLabel_->hide();
  hostBox_->hide();
  startButton_->hide();
  searching_->show();
  // The next two calls block the window until they return.
  searching_->repaint();

  std::uint32_t address = 0;
  LastError = library_.GetHostIP(host_.c_str(), &address);
  if (LastError != 0) {
    // Connected stays false after a failure, so Enter can try again with the text still held by
    // the hidden host box.
    ReportError();
    return;
  }
  std::array<char, 50> version{};
  LastError = library_.Open(address, &DeviceHandle, kOpenTimeoutMs, version.data(),
                            static_cast<std::int32_t>(version.size()));
  if (LastError != 0) {
    ReportError();
    return;
  }
  Connected = true;
  update(lampRect_);
  // The first record is fetched one interval later at the earliest; until then the view shows its
  // model as it stands.
  PollTimer.start(kPollIntervalMs);
  searching_->hide();
  lcdView_->show();
}

void PanelDialog::PollTick() {
  // A tick during KeyClicked is dropped, not postponed; a later tick polls again.
  if (!PollingEnabled) return;
  LastError = 0;
  std::array<char, kLcdBufferSize> buffer{};
  std::int32_t replyLength = 0;
  LastError = library_.GetLcdData(DeviceHandle, buffer.data(),
                                  static_cast<std::uint32_t>(buffer.size()), &replyLength);
  if (LastError != 0) {
    ReportError();
    return;
  }
  // Other replies are no error: the picture, SoftKeyPage and PreviousDisplayText keep the values
  // of the last display record.
  if (!IsDisplayRecord(buffer.data())) return;
  lcdView_->UpdateIndicators(buffer.data());
  SoftKeyPage = buffer[LcdRecord::SoftKeyPage];
  const std::string text = RecordDisplayText(buffer.data());
  // SetDisplayText does not report whether the text changed, so an unchanged one is filtered out
  // here and causes no repaint; UpdateIndicators makes its own check.
  if (text != PreviousDisplayText) {
    PreviousDisplayText = text;
    lcdView_->SetDisplayText(text);
    lcdView_->update();
  }
}

void PanelDialog::ReportError() {
  // Looks up the text for LastError, so a caller has to store the code there first.
  library_.GetErrorInfo(LastError, errorName_.data(), static_cast<std::int32_t>(errorName_.size()),
                        errorMessage_.data(), static_cast<std::int32_t>(errorMessage_.size()));
  if (LastError != 0) {
    // Has to come before the box: a modal one runs an event loop, and further ticks could fail and
    // open more boxes. Polling then rests until the key with kEnterKeyId is clicked or a
    // connection succeeds.
    PollTimer.stop();
    // The library fills the buffer with a terminated text; stop at the end
    // of the buffer all the same.
    const QString message = QString::fromLatin1(
        errorMessage_.data(), qsizetype(qstrnlen(errorMessage_.data(), errorMessage_.size())));
    reporter_.ShowError(this, QStringLiteral("tavopanel"), message);
  }
  LastError = 0;
}

void PanelDialog::KeyClicked(const KeyDefinition& key) {
  PollingEnabled = false;
  // A key not allowed on the current soft-key page is ignored without a message.
  if (KeySendAllowed(key, SoftKeyPage)) {
    LastError = library_.SetKey(DeviceHandle, key.code);
    if (LastError != 0) ReportError();
  }
  PollingEnabled = true;
  // Revives polling that ReportError stopped, even when this very key failed to send; on a running
  // timer it begins a new interval.
  if (key.id == kEnterKeyId) PollTimer.start(kPollIntervalMs);
}

void PanelDialog::SystemCommand(int command) {
  // Masks the four low bits, which Windows uses itself in system commands, so 0x001F matches as
  // 0x0010.
  if ((command & 0xFFF0) == kAboutCommand) {
    AboutDialog about(this);
    about.exec();
  }
}

void PanelDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), backgroundBrush_);
  // The lamp: the ellipse's outline in the lamp rectangle, then a filled
  // ellipse 3 pixels inside it.
  const QRect outline = lampRect_.adjusted(0, 0, -1, -1);
  painter.setPen(QColor(0, 0, 0));
  painter.setBrush(Qt::NoBrush);
  // A 1-pixel pen draws one pixel beyond the rectangle's width and height, so the shrunk outline
  // just fills lampRect_.
  painter.drawEllipse(outline);
  painter.setBrush(Connected ? QColor(0, 255, 0) : QColor(255, 0, 0));
  painter.drawEllipse(outline.adjusted(3, 3, -3, -3));
}

void PanelDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Number-pad Enter arrives with KeypadModifier and counts as plain Enter; Shift+Enter falls
  // through to QDialog.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    RunDefaultAction();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tavopanel
