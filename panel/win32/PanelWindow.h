// The panel's one window, from dialog resource 102: the connection form, the
// LCD view, the keypad and the connection lamp. It hands its events to the
// controller and shows what the controller asks (PanelShell).
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "KeyButton.h"
#include "LcdView.h"
#include "PanelController.h"
#include "PanelShell.h"

namespace tavopanel {

class PanelWindow : private PanelShell {
public:
    explicit PanelWindow(PanelLibrary &library);
    ~PanelWindow() override;
    PanelWindow(const PanelWindow &) = delete;
    PanelWindow &operator=(const PanelWindow &) = delete;

    // Runs the dialog as the program's main window until it is closed. With a
    // host, it fills the host box and connects once the window is up.
    void RunModal(const std::string &host);
    // The same window without a modal loop of its own (for the tests); it is
    // destroyed with this object or by closing it.
    HWND CreateModeless();

    HWND Handle() const { return window_; }
    const PanelController &Controller() const { return controller_; }
    const LcdView &Lcd() const { return lcd_; }
    LcdView &Lcd() { return lcd_; }
    const KeyButton &Key(int id) const { return keys_.at(static_cast<std::size_t>(id - 1001)); }
    bool PollTimerRunning() const { return pollTimerRunning_; }
    RECT LampRect() const { return lampRect_; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Initialise();
    void SetUpAboutEntry();
    void SetUpKeypad();
    void PaintLamp();
    void Command(int id, int notification);
    void Close();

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

    PanelController controller_;
    HWND window_ = nullptr;
    bool modal_ = false;
    bool closed_ = false;
    std::string startHost_;
    std::array<KeyButton, 21> keys_;
    LcdView lcd_;
    HBRUSH backgroundBrush_ = nullptr;
    HBITMAP backgroundBitmap_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    RECT lampRect_{};
    bool pollTimerRunning_ = false;
};

} // namespace tavopanel
