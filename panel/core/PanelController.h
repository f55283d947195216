// The panel's decisions, without a toolkit: connecting, the 100 ms poll of
// the LCD record, error reports and the keypad's clicks. A front end calls it
// from its events and shows what it asks through PanelShell.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "KeyTable.h"
#include "PanelLibrary.h"
#include "PanelShell.h"

namespace tavopanel {

class PanelController {
public:
    static constexpr int kPollTimerId = 1;
    static constexpr int kPollIntervalMs = 100;
    static constexpr std::int32_t kOpenTimeoutMs = 5000;
    static constexpr char kCaption[] = "Orbel Ethernet";
    static constexpr char kMessageCaption[] = "tavopanel";

    PanelController(PanelLibrary &library, PanelShell &shell);

    // The Start button.
    void StartConnection();
    // The Enter key of the dialog. Once connected it does nothing: a second
    // connection would replace the handle and leave the first one open on
    // the device.
    void DefaultAction();
    // A tick of the poll timer.
    void PollTick();
    // A click on a keypad button.
    void KeyClicked(const KeyDefinition &key);
    // The dialog is destroyed: closes the connection (handle 0 included).
    void Close();

    std::int32_t DeviceHandle() const { return deviceHandle_; }
    bool Connected() const { return connected_; }
    bool PollingEnabled() const { return pollingEnabled_; }
    char SoftKeyPage() const { return softKeyPage_; }
    const std::string &PreviousDisplayText() const { return previousDisplayText_; }

private:
    void ReportError();

    PanelLibrary &library_;
    PanelShell &shell_;
    std::int32_t deviceHandle_ = 0;
    std::uint32_t lastError_ = 0;
    // Filled by the library's error lookup; an unknown code leaves them as they
    // were, so the box repeats the previous message.
    std::array<char, 50> errorName_{};
    std::array<char, 150> errorMessage_{};
    std::string host_;
    bool connected_ = false;
    bool pollingEnabled_ = true;
    char softKeyPage_ = '\0';
    std::string previousDisplayText_;
};

} // namespace tavopanel
