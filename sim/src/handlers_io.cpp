// Digital inputs and outputs, and the encoder supply.
#include "handlers.h"

namespace tavosim::detail {

namespace {

// Maps ports 1..4 to indices 0..3. Port 0, an empty payload (read as 0) and anything above 4 give
// -1, which callers must test before indexing.
int Port(Context &c)
{
    const int p = static_cast<int>(c.u8(0)) - 1;
    return p >= 0 && p < 4 ? p : -1;
}

// The member pointer lets one loop serve level, term and enable. With the first and third ports
// set the result is 0x05.
uint8_t Mask(const std::array<PortState, 4> &ports, bool PortState::*field)
{
    uint8_t m = 0;
    for (int i = 0; i < 4; ++i)
        if (ports[i].*field)
            m |= static_cast<uint8_t>(1u << i);
    return m;
}

// Mode is a number, not a flag, so Mask cannot be used: mode 2 sets the port's bit and mode 1
// leaves it clear.
uint8_t ModeMask(const std::array<PortState, 4> &ports)
{
    uint8_t m = 0;
    for (int i = 0; i < 4; ++i)
        if (ports[i].mode == 2)
            m |= static_cast<uint8_t>(1u << i);
    return m;
}

// Both bytes are checked before either is stored, so a refused request leaves the port as it was.
// A missing mode byte reads as 0 and is refused, but a missing termination byte means off.
void TriggerInputConfCmd(Context &c)
{
    const int p = Port(c);
    if (p < 0)
        return c.status32(Tavo_InvChannel);
    const uint8_t mode = c.u8(1), term = c.u8(2);
    if (mode < 1 || mode > 2 || term > 1)
        return c.status32(Tavo_ParamInvalid);
    c.st().inputs[p].mode = mode;
    c.st().inputs[p].term = term == 1;
    c.status32(0);
}

// The stored level is kept; WriteExtOutputLevel sets that.
void TriggerOutputConfCmd(Context &c)
{
    const int p = Port(c);
    if (p < 0)
        return c.status32(Tavo_InvChannel);
    const uint8_t mode = c.u8(1), enable = c.u8(2);
    if (mode < 1 || mode > 2 || enable > 1)
        return c.status32(Tavo_ParamInvalid);
    c.st().outputs[p].mode = mode;
    c.st().outputs[p].enable = enable == 1;
    c.status32(0);
}

// Inputs: mode, level, termination. Outputs: enable, mode, level.
void ReadExtInputLevelCmd(Context &c)
{
    const auto &in = c.st().inputs;
    c.put8(ModeMask(in));
    c.put8(Mask(in, &PortState::level));
    c.put8(Mask(in, &PortState::term));
    // A constant zero fills the reply up to four bytes, as for the outputs.
    c.put8(0);
}

void ReadExtOutputLevelCmd(Context &c)
{
    const auto &out = c.st().outputs;
    c.put8(Mask(out, &PortState::enable));
    c.put8(ModeMask(out));
    c.put8(Mask(out, &PortState::level));
    c.put8(0);
}

// The level is stored whatever the output's mode and enable are, and reads back the same way.
void WriteExtOutputLevelCmd(Context &c)
{
    const int p = Port(c);
    if (p < 0)
        return c.status8(1);
    if (c.u8(1) > 1)
        return c.status8(2);
    c.st().outputs[p].level = c.u8(1) == 1;
    c.status8(0);
}

void SetEncSupplyCmd(Context &c)
{
    const int a = c.axis();
    if (a < 0)
        return c.status32(Tavo_InvChannel);
    if (c.u8(1) > 1)
        return c.status32(Tavo_ParamInvalid);
    c.st().axes[a].supplyOn = c.u8(1) == 1;
    c.status32(0);
}

// One bit per axis in each byte. Active needs the axis present and its supply on, while the error
// bit is reported regardless of both. Two axes supplied, with an error on the second, give 0x03
// and 0x02.
void GetEncSupplyStatusCmd(Context &c)
{
    uint8_t active = 0, error = 0;
    for (int i = 0; i < 3; ++i) {
        const AxisState &a = c.st().axes[i];
        if (a.present() && a.supplyOn)
            active |= static_cast<uint8_t>(1u << i);
        if (a.errorMask & 0x01)
            error |= static_cast<uint8_t>(1u << i);
    }
    c.put8(active);
    c.put8(error);
}

} // namespace

void RegisterIoHandlers(HandlerTable &t)
{
    t[cmd::TriggerInputConf] = TriggerInputConfCmd;
    t[cmd::TriggerOutputConf] = TriggerOutputConfCmd;
    t[cmd::ReadExtInputLevel] = ReadExtInputLevelCmd;
    t[cmd::ReadExtOutputLevel] = ReadExtOutputLevelCmd;
    t[cmd::WriteExtOutputLevel] = WriteExtOutputLevelCmd;
    t[cmd::SetEncSupply] = SetEncSupplyCmd;
    t[cmd::GetEncSupplyStatus] = GetEncSupplyStatusCmd;
}

} // namespace tavosim::detail
