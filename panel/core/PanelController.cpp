/*
 * Turns a front end's events into library calls and tells the shell what to show. Connecting
 * resolves the host, opens the device and starts the poll timer, whose ticks fetch the display
 * record. The soft-key page kept from the last accepted record helps decide whether a key click is
 * sent. Failing calls leave their code in lastError_, which ReportError shows and clears.
 */
#include "PanelController.h"

#include <cstring>

#include "LcdRecord.h"

namespace tavopanel {

PanelController::PanelController(PanelLibrary &library, PanelShell &shell)
    : library_(library), shell_(shell)
{
}

void PanelController::DefaultAction()
{
    if (connected_)
        return;
    shell_.ShowSearching();
    StartConnection();
}

void PanelController::StartConnection()
{
    host_ = shell_.HostText();
    shell_.SetCaption(std::string(kCaption) + ":  " + host_);
    shell_.HideConnectionForm();
    shell_.ShowSearching();

    std::uint32_t address = 0;
    lastError_ = library_.GetHostIP(host_.c_str(), &address);
    if (lastError_ != 0) {
        ReportError();
        return;
    }
    std::array<char, 50> version{};
    lastError_ = library_.Open(address, &deviceHandle_, kOpenTimeoutMs, version.data(),
                               static_cast<std::int32_t>(version.size()));
    if (lastError_ != 0) {
        ReportError();
        return;
    }
    // Set only once the device is open, so DefaultAction can try again after a failure.
    connected_ = true;
    shell_.RepaintLamp();
    shell_.StartPollTimer(kPollIntervalMs);
    shell_.HideSearching();
    shell_.ShowLcdView();
}

void PanelController::PollTick()
{
    if (!pollingEnabled_)
        return;
    lastError_ = 0;
    // Cleared, so that the bytes after a short reply read as NUL.
    std::array<char, kLcdBufferSize> buffer{};
    std::int32_t replyLength = 0;
    lastError_ = library_.GetLcdData(deviceHandle_, buffer.data(),
                                     static_cast<std::uint32_t>(buffer.size()), &replyLength);
    if (lastError_ != 0) {
        ReportError();
        return;
    }
    // Another kind of record is no error: the tick ends and the page and text of the last accepted
    // one stay.
    if (!IsDisplayRecord(buffer.data()))
        return;
    shell_.UpdateLcdIndicators(buffer.data());
    softKeyPage_ = buffer[LcdRecord::SoftKeyPage];
    const std::string text = RecordDisplayText(buffer.data());
    // Ten polls a second mostly bring the same text; only a change reaches the view.
    if (text != previousDisplayText_) {
        previousDisplayText_ = text;
        shell_.SetLcdDisplayText(text);
    }
}

void PanelController::ReportError()
{
    library_.GetErrorInfo(lastError_, errorName_.data(),
                          static_cast<std::int32_t>(errorName_.size()), errorMessage_.data(),
                          static_cast<std::int32_t>(errorMessage_.size()));
    if (lastError_ != 0) {
        // Stopped before the modal box opens, because its message loop would go on delivering
        // ticks, and each failing one could open another box.
        shell_.StopPollTimer();
        // The library terminates the text; stop at the buffer's end all the same.
        const std::size_t length = strnlen(errorMessage_.data(), errorMessage_.size());
        shell_.ShowError(kMessageCaption, std::string(errorMessage_.data(), length));
    }
    lastError_ = 0;
}

void PanelController::KeyClicked(const KeyDefinition &key)
{
    // A tick while the key's error box is open must not poll meanwhile.
    pollingEnabled_ = false;
    if (KeySendAllowed(key, softKeyPage_)) {
        lastError_ = library_.SetKey(deviceHandle_, key.code);
        if (lastError_ != 0)
            ReportError();
    }
    pollingEnabled_ = true;
    // Enter restarts the polling that ReportError stopped, even if the key itself was not sent or
    // failed.
    if (key.id == kEnterKeyId)
        shell_.StartPollTimer(kPollIntervalMs);
}

void PanelController::Close()
{
    library_.Close(deviceHandle_);
}

} // namespace tavopanel
