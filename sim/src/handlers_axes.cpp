// Axes: input configuration, counters, positions, channel data, error and
// latch clearing, reference latches, timestamps per axis.
#include "handlers.h"

namespace tavosim::detail {

namespace {

void InputConfigCmd(Context &c)
{
    const int a = c.axis();
    if (a < 0)
        return c.status32(Tavo_InvChannel);
    AxisState &ax = c.st().axes[a];
    // Only three bytes belong to the flags; the fourth byte read is already the first of the next
    // value at offset 4.
    ax.inputFlags = c.u32(1) & 0xFFFFFFu;
    ax.inputValue1 = c.u32(4);
    ax.inputValue2 = c.u16(8);
    ax.inputValue3 = c.u32(10);
    c.status32(0);
}

// The mask names axes by bits; every named axis must exist.
bool ValidMask(const DeviceModel &m, uint8_t mask)
{
    // An empty mask is refused, as is a bit above the three axes.
    if (mask == 0 || (mask & ~0x7u))
        return false;
    for (int i = 0; i < 3; ++i)
        if ((mask >> i & 1) && !m.validAxis(i))
            return false;
    return true;
}

// Stores the present raw value as the zero point and leaves raw alone, so GetPosition on a Venor
// input, which reports raw, does not change. Mask 0x5 acts on axes 0 and 2.
void ClrPosCounterCmd(Context &c)
{
    const uint8_t mask = c.u8(0);
    if (!ValidMask(c.model, mask))
        return c.status8(1);
    for (int i = 0; i < 3; ++i)
        if (mask >> i & 1)
            c.st().axes[i].zeroOffset = c.st().axes[i].raw;
    c.status8(0);
}

void GetPositionCmd(Context &c)
{
    const int a = c.axis();
    if (a < 0)
        return c.status32(Tavo_InvChannel);
    const AxisState &ax = c.st().axes[a];
    c.put16(c.model.statusWord(a));
    c.putPos(ax.venor() ? ax.raw : ax.counter()); // a Venor encoder reports its absolute position
}

// The order of the checks decides which status is reported: a running stream hides even a bad
// channel. A refusal is a single byte, while the full answer has no status byte and is 36 bytes
// long.
void GetEncChannelDataCmd(Context &c)
{
    const int a = c.axis();
    if (c.st().streaming)
        return c.status8(4);
    if (a < 0)
        return c.status8(1);
    if (c.st().timerTrigger)
        return c.status8(2);
    if (c.st().extTrigger)
        return c.status8(3);
    const AxisState &ax = c.st().axes[a];
    // Only the low 16 bits are sent, so the count wraps to 0 after 65535.
    c.put16(static_cast<uint32_t>(c.model.triggerCount(c.now)));
    c.put16(c.model.statusWord(a));
    c.putPos(ax.counter());
    c.put32(c.model.timestamp(a, c.now));
    c.putPos(ax.ref1);
    c.putPos(ax.ref2);
    c.putPos(ax.dcRef);
    c.put16(c.model.signalA(a));
    c.put16(c.model.signalB(a));
}

// Error mask bits: 0 supply, 1 lost trigger, 2 signal, 3 Venor message.
// Signal and message errors are encoder errors: the incremental command
// clears them on incremental inputs only, the Venor command on Venor inputs;
// supply and trigger errors are cleared by either command on any input.
void ClearErrors(Context &c, bool venorCommand)
{
    const int a = c.axis();
    const uint8_t mask = c.u8(1);
    if (a < 0)
        return c.status32(Tavo_InvChannel);
    AxisState &ax = c.st().axes[a];
    if (mask & ~0x0Fu)
        return c.status32(Tavo_ParamInvalid);
    // Only bits 2 and 3 depend on the encoder type. Mask 0x05 from the incremental command on a
    // Venor input is refused as a whole, so the supply bit stays set too, while 0x01 alone would
    // be accepted.
    const bool encoderBits = (mask & 0x0C) != 0;
    if (encoderBits && ax.venor() != venorCommand)
        return c.status32(Tavo_InvChannel);
    ax.errorMask &= static_cast<uint8_t>(~mask);
    c.status32(0);
}

void ClrIncrEncErrorsCmd(Context &c)
{
    ClearErrors(c, false);
}
void ClrVenorEncErrorsCmd(Context &c)
{
    ClearErrors(c, true);
}

void ClrRefLatchStatusCmd(Context &c)
{
    const int a = c.axis();
    const uint8_t mask = c.u8(1);
    if (a < 0)
        return c.status32(Tavo_InvChannel);
    if (mask & ~0x07u)
        return c.status32(Tavo_ParamInvalid);
    AxisState &ax = c.st().axes[a];
    // The mask bits line up with the latch bits and clear them directly. Each position goes back
    // to 0 with its bit, so an old value is not reported as if still latched.
    ax.latchBits &= static_cast<uint16_t>(~mask);
    if (mask & status::kRef1Latched)
        ax.ref1 = 0;
    if (mask & status::kRef2Latched)
        ax.ref2 = 0;
    if (mask & status::kDcRefValid)
        ax.dcRef = 0;
    c.status32(0);
}

// The model decides whether the request is valid; its true becomes status 0 and its false status
// 1.
void EnableRefPosLatchCmd(Context &c)
{
    c.status8(c.model.armLatch(c.u8(0), c.u8(1)) ? 0 : 1);
}
void DisableRefPosLatchCmd(Context &c)
{
    c.status8(c.model.disarmLatch(c.u8(0)) ? 0 : 1);
}
void GetRefPosLatchStatCmd(Context &c)
{
    c.status8(c.model.armedMask());
}

// A missing second byte reads as 0 and so turns timestamps off; values above 1 are refused before
// anything is changed.
void EnDisTimestampCmd(Context &c)
{
    const int a = c.axis();
    if (a < 0)
        return c.status32(Tavo_InvChannel);
    if (c.u8(1) > 1)
        return c.status32(Tavo_ParamInvalid);
    c.st().axes[a].timestampOn = c.u8(1) == 1;
    c.status32(0);
}

} // namespace

void RegisterAxisHandlers(HandlerTable &t)
{
    t[cmd::InputConfig] = InputConfigCmd;
    t[cmd::ClrPosCounter] = ClrPosCounterCmd;
    t[cmd::GetPosition] = GetPositionCmd;
    t[cmd::GetEncChannelData] = GetEncChannelDataCmd;
    t[cmd::ClrIncrEncErrors] = ClrIncrEncErrorsCmd;
    t[cmd::ClrVenorEncErrors] = ClrVenorEncErrorsCmd;
    t[cmd::ClrRefLatchStatus] = ClrRefLatchStatusCmd;
    t[cmd::EnableRefPosLatch] = EnableRefPosLatchCmd;
    t[cmd::DisableRefPosLatch] = DisableRefPosLatchCmd;
    t[cmd::GetRefPosLatchStat] = GetRefPosLatchStatCmd;
    t[cmd::EnDisTimestamp] = EnDisTimestampCmd;
}

} // namespace tavosim::detail
