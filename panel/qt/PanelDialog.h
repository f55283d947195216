// The panel's one window: the connection form, the LCD view, the keypad and
// the connection lamp. It connects to the device, polls its LCD record every
// 100 ms and sends the keypad's clicks.
#pragma once

#include <QBrush>
#include <QDialog>
#include <QRect>
#include <QTimer>

#include <cstdint>
#include <string>

#include "PanelController.h"
#include "PanelShell.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tavopanel {

class ErrorReporter;
class KeyButton;
class LcdView;

class PanelDialog : public QDialog, private PanelShell {
    Q_OBJECT

public:
    // The system-menu command of the about entry.
    static constexpr int kAboutCommand = 0x0010;
    static constexpr int kPollIntervalMs = PanelController::kPollIntervalMs;

    PanelDialog(PanelLibrary &library, ErrorReporter &reporter, QWidget *parent = nullptr);
    ~PanelDialog() override;

    std::int32_t DeviceHandleValue() const { return controller_.DeviceHandle(); }
    bool IsConnected() const { return controller_.Connected(); }
    bool IsPolling() const { return pollTimer_.isActive(); }
    char CurrentSoftKeyPage() const { return controller_.SoftKeyPage(); }
    QRect LampRect() const { return lampRect_; }

    // Runs the default action, as the Enter key does.
    void RunDefaultAction();
    // Puts `host` into the host box and starts, as Start does.
    void ConnectTo(const QString &host);
    // A command of the system menu (or of the context menu that stands in
    // for it where the window manager has none).
    void SystemCommand(int command);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetUpKeypad();
    void SetUpConnectionForm();
    void SetUpAboutEntry();

    // PanelShell
    std::string HostText() override;
    void SetCaption(const std::string &caption) override;
    void HideConnectionForm() override;
    void ShowSearching() override;
    void HideSearching() override;
    void ShowLcdView() override;
    void RepaintLamp() override;
    void StartPollTimer(int intervalMs) override;
    void StopPollTimer() override;
    void ShowError(const std::string &caption, const std::string &message) override;
    void UpdateLcdIndicators(const char *record) override;
    void SetLcdDisplayText(const std::string &text) override;

    ErrorReporter &reporter_;
    PanelController controller_;
    QRect lampRect_;
    QTimer pollTimer_;
    QBrush backgroundBrush_;

    LcdView *lcdView_ = nullptr;
    QLabel *hostLabel_ = nullptr;
    QComboBox *hostBox_ = nullptr;
    QPushButton *startButton_ = nullptr;
    QLabel *searching_ = nullptr;
};

} // namespace tavopanel
