// The panel's one window: the connection form, the LCD view, the keypad and
// the connection lamp. It connects to the device, polls its LCD record every
// 100 ms and sends the keypad's clicks.
#pragma once

#include <QBrush>
#include <QDialog>
#include <QRect>
#include <QTimer>

#include <array>
#include <cstdint>
#include <string>

#include "KeyTable.h"
#include "LcdRecord.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tavopanel {

class ErrorReporter;
class KeyButton;
class LcdView;
class PanelLibrary;

class PanelDialog : public QDialog {
  Q_OBJECT

 public:
  // The system-menu command of the about entry.
  static constexpr int kAboutCommand = 0x0010;
  static constexpr int kPollIntervalMs = 100;
  static constexpr std::int32_t kOpenTimeoutMs = 5000;

  PanelDialog(PanelLibrary& library, ErrorReporter& reporter, QWidget* parent = nullptr);
  ~PanelDialog() override;

  std::int32_t DeviceHandleValue() const { return DeviceHandle; }
  bool IsConnected() const { return Connected; }
  bool IsPolling() const { return PollTimer.isActive(); }
  char CurrentSoftKeyPage() const { return SoftKeyPage; }
  QRect LampRect() const { return lampRect_; }

  // Runs the default action, as the Enter key does.
  void RunDefaultAction();
  // A command of the system menu (or of the context menu that stands in
  // for it where the window manager has none).
  void SystemCommand(int command);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetUpKeypad();
  void SetUpConnectionForm();
  void SetUpAboutEntry();
  void StartConnection();
  void PollTick();
  void ReportError();
  void KeyClicked(const KeyDefinition& key);

  PanelLibrary& library_;
  ErrorReporter& reporter_;

  std::int32_t DeviceHandle = 0;
  std::uint32_t LastError = 0;
  std::array<char, 50> errorName_{};
  std::array<char, 150> errorMessage_{};
  std::string host_;
  bool Connected = false;
  bool PollingEnabled = false;
  char SoftKeyPage = '\0';
  std::string PreviousDisplayText;
  QRect lampRect_;
  QTimer PollTimer;
  QBrush backgroundBrush_;

  LcdView* lcdView_ = nullptr;
  QLabel* hostLabel_ = nullptr;
  QComboBox* hostBox_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QLabel* searching_ = nullptr;
};

}  // namespace tavopanel
