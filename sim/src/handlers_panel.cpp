// Front panel: keys, mode commands, the LCD record, display settings and
// readouts.
#include "handlers.h"

namespace tavosim::detail {

namespace {

// Answers the front panel requests by reading or changing the model's state and writing the reply
// into the Context. Key and mode commands go straight to the model, whose result becomes the
// status byte; setters check their byte, store it and answer a status. Getters append fields at
// fixed places, so values that do not exist are sent as zeros or 255 rather than left out. Several
// readouts are cut from the LCD record by offset and so depend on the layout that lcdRecord()
// builds. RegisterPanelHandlers binds the handlers to their command codes.
void TavoModeCmdCmd(Context &c)
{
    c.status8(c.model.modeCommand(c.u8(0), c.now));
}
void TavoKeyCmdCmd(Context &c)
{
    c.status8(c.model.key(c.u8(0), c.now));
}
void GetLcdDataCmd(Context &c)
{
    c.putText(c.model.lcdRecord(), false);
}

// Writes 16 bytes however few ports there are: four levels, then zeros. The test i < 4 has to
// stand first, since it keeps ports[i] inside the array.
void Levels(Context &c, const std::array<PortState, 4> &ports)
{
    for (int i = 0; i < 16; ++i)
        c.put8(i < 4 && ports[i].level ? 1 : 0);
}
void GetExtInputsCmd(Context &c)
{
    Levels(c, c.st().inputs);
}
void GetExtOutputsCmd(Context &c)
{
    Levels(c, c.st().outputs);
}

// A stored message wins over the error masks. Otherwise the lowest axis with an error, and in it
// the lowest bit, gives the text: masks 0, 6, 1 give "X2 LOST TRIGGER".
std::string ErrorMessage(const DeviceModel &m)
{
    if (!m.state.panel.errorMessage.empty())
        return m.state.panel.errorMessage;
    static const char *const kWhat[4] = {"ENCODER SUPPLY", "LOST TRIGGER", "ENCODER SIGNAL",
                                         "VENOR ERROR"};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b)
            if (m.state.axes[i].errorMask >> b & 1)
                return "X" + std::to_string(i + 1) + " " + kWhat[b];
    return {};
}

void GetErrorCmd(Context &c)
{
    const std::string text = ErrorMessage(c.model);
    if (!text.empty())
        c.putText(text);
}

void GetNumberAxisCmd(Context &c)
{
    c.put32(static_cast<uint32_t>(c.model.presentAxes()));
}

void GetRefModeCmd(Context &c)
{
    uint8_t m = c.model.armedMask();
    // While reference mode is active each valid axis is reported, even one whose marks have
    // already latched and whose arming has ended.
    if (c.st().panel.refActive)
        for (int i = 0; i < 3; ++i)
            if (c.model.validAxis(i))
                m |= static_cast<uint8_t>(1u << i);
    c.put8(m);
}

void GetAxisInfoCmd(Context &c)
{
    const int a = c.axis();
    if (a < 0) {
        c.put8(255);
        c.put8(0);
        c.put8(0);
        return;
    }
    const AxisConfig &cfg = c.st().axes[a].cfg;
    c.put8(static_cast<uint8_t>(cfg.interface));
    c.put8(cfg.encoderType);
    c.put8(cfg.refMarkKind);
}

// The status boxes and the indicators as the LCD record holds them.
void GetStatusBarCmd(Context &c)
{
    const std::string r = c.model.lcdRecord();
    // The order is that of the reply, not of the record: distance to go, combination, scaling,
    // compensation, unit, datum, page, input mode. The bytes stay characters, so page 1 goes out
    // as 0x31.
    for (int at : {24, 26, 32, 35, 20, 22, 30, 18})
        c.put8(static_cast<uint8_t>(r[at]));
    for (int i = 0; i < 8; ++i)
        c.put8(0);
}

void GetStatusIndicatorCmd(Context &c)
{
    const std::string r = c.model.lcdRecord();
    // Three sorting results, four series indicators, the open entry and the reference flag; the
    // seven zeros fill the reply to 16 bytes.
    for (int at = 38; at <= 46; ++at)
        c.put8(static_cast<uint8_t>(r[at]));
    for (int i = 0; i < 7; ++i)
        c.put8(0);
}

// Setters answer 0, or 1 for a value the device does not have.
void SetMeasModeCmd(Context &c)
{
    if (c.u8(0) > 3)
        return c.status8(1);
    c.st().panel.measMode = c.u8(0);
    c.status8(0);
}

void SetDatumCmd(Context &c)
{ // 0 datum 1, 1 datum 2
    if (c.u8(0) > 1)
        return c.status8(1);
    c.st().panel.datum = c.u8(0);
    c.status8(0);
}

void SetLinearUnitsCmd(Context &c)
{ // 0 mm, 1 inch
    if (c.u8(0) > 1)
        return c.status8(1);
    c.st().panel.unit = c.u8(0);
    c.status8(0);
}

void SetAngularUnitsCmd(Context &c)
{ // 0 degrees, 1 degrees/minutes/seconds, 2 radians
    if (c.u8(0) > 2)
        return c.status8(1);
    c.st().panel.angularUnits = c.u8(0);
    c.status8(0);
}

void SetMeasDisplayCmd(Context &c)
{ // 0 actual value, 1 distance to go
    if (c.u8(0) > 1)
        return c.status8(1);
    c.st().panel.distanceToGo = c.u8(0) == 1;
    c.status8(0);
}

void SetDisplayModeCmd(Context &c)
{ // the axis combination 0..4
    const uint8_t v = c.u8(0);
    // Combination 0 is accepted in either input mode, the others only with inputMode2().
    if (v > 4 || (v > 0 && !c.model.inputMode2()))
        return c.status8(1);
    c.st().panel.axisCombination = v;
    c.status8(0);
}

void GetDisplayModeCmd(Context &c)
{
    c.put8(c.st().panel.axisCombination);
}

void GetTemperatureCmd(Context &c)
{
    c.put16(0);
    c.putPos(c.model.config.temperature);
}

void SetCompensationCmd(Context &c)
{
    const uint8_t mode = c.u8(0);
    if (mode > 1)
        return c.status8(1);
    // Switching on twice is answered with 2; switching off is accepted even when it is already
    // off.
    if (mode == 1 && c.st().panel.tempCompensation)
        return c.status8(2);
    c.st().panel.tempCompensation = mode == 1;
    c.status8(0);
}

void GetDisplayedPositionCmd(Context &c)
{
    c.putFixed(c.model.displayText(), 24);
}

void GetPositionInfoCmd(Context &c)
{
    // The status is that of the first axis, even when the position shown combines two axes.
    c.put16(c.model.statusWord(0));
    c.putPos(c.model.displayedCounts());
    // Offsets 18 to 41 of the record, from the input mode to the minimum indicator.
    c.putFixed(c.model.lcdRecord().substr(18, 24), 24);
}

} // namespace

void RegisterPanelHandlers(HandlerTable &t)
{
    t[cmd::TavoModeCmd] = TavoModeCmdCmd;
    t[cmd::TavoKeyCmd] = TavoKeyCmdCmd;
    t[cmd::Get_LCD_Data] = GetLcdDataCmd;
    t[cmd::GetExtInputs] = GetExtInputsCmd;
    t[cmd::GetExtOutputs] = GetExtOutputsCmd;
    t[cmd::GetError] = GetErrorCmd;
    t[cmd::GetNumberAxis] = GetNumberAxisCmd;
    t[cmd::GetRefMode] = GetRefModeCmd;
    t[cmd::GetAxisInfo] = GetAxisInfoCmd;
    t[cmd::GetStatusBar] = GetStatusBarCmd;
    t[cmd::GetStatusIndicator] = GetStatusIndicatorCmd;
    t[cmd::SetMeasMode] = SetMeasModeCmd;
    t[cmd::SetDatum] = SetDatumCmd;
    t[cmd::SetLinearUnits] = SetLinearUnitsCmd;
    t[cmd::SetAngularUnits] = SetAngularUnitsCmd;
    t[cmd::SetMeasDisplay] = SetMeasDisplayCmd;
    t[cmd::SetDisplayMode] = SetDisplayModeCmd;
    t[cmd::GetDisplayMode] = GetDisplayModeCmd;
    t[cmd::GetTemperature] = GetTemperatureCmd;
    t[cmd::SetCompensation] = SetCompensationCmd;
    t[cmd::GetDisplayedPosition] = GetDisplayedPositionCmd;
    t[cmd::GetPositionInfo] = GetPositionInfoCmd;
}

} // namespace tavosim::detail
