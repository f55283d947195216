// What the panel's controller needs of a front end: the controls it shows
// and hides, the poll timer, the error box and the LCD view. Each front end
// (Qt, Win32) implements it over its toolkit; tests put a recorder in its place.
#pragma once

#include <string>

namespace tavopanel {

class PanelShell {
public:
    virtual ~PanelShell() = default;

    // The host box's edit text, as the bytes the library takes.
    virtual std::string HostText() = 0;
    virtual void SetCaption(const std::string &caption) = 0;
    // The label, the host box and the Start button.
    virtual void HideConnectionForm() = 0;
    // Shows "Searching..." and paints it at once: the calls that follow block
    // the window.
    virtual void ShowSearching() = 0;
    virtual void HideSearching() = 0;
    virtual void ShowLcdView() = 0;
    virtual void RepaintLamp() = 0;

    // Timer number 1 of the dialog; starting a running timer restarts it.
    virtual void StartPollTimer(int intervalMs) = 0;
    virtual void StopPollTimer() = 0;

    // A modal box with an error icon; returns once the user closed it.
    virtual void ShowError(const std::string &caption, const std::string &message) = 0;

    // The LCD view: each accepted record (100 bytes) for its indicators, and a
    // changed display text, after which the view is repainted.
    virtual void UpdateLcdIndicators(const char *record) = 0;
    virtual void SetLcdDisplayText(const std::string &text) = 0;
};

} // namespace tavopanel
