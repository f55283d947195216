// Axes of the device model: motion, counters, reference marks, signals,
// triggers and timestamps.
#include <cmath>
#include <numbers>

#include "tavosim/model.h"

namespace tavosim {

namespace {
// Works out where the axes are at a given time and derives latches, status, signals, timestamps
// and trigger counts. rawAt computes a position from the time since power-on alone; advance()
// stores it for the present time, latches the reference marks passed on the way and takes the
// series samples that are due. statusWord, signalA and signalB read the stored state and so show
// the moment of the last advance(), while timestamp and triggerCount are given their time.
constexpr double kSignalPeriod = 82.0; // counts per signal period (a 20 um grating)
// Limits the work after a long pause: up to 2 s a step is about 1 ms, beyond that the steps grow
// longer.
constexpr int kMaxSamples = 2000;      // steps when looking for passed reference marks
} // namespace

// Fills stored once. powerOn resets state but leaves stored alone, so the parameter list and the
// compensation tables outlast a power cycle.
DeviceModel::DeviceModel(DeviceConfig c) : config(std::move(c))
{
    stored.hostname = config.defaultHostname;
    stored.parameterList =
        "P00 SPRACHE=DE\r\nP01 EINHEIT=MM\r\nP02 AUFLOESUNG=0.0001\r\nP03 ACHSEN=3\r\n"
        "P04 RICHTUNG X1=+\r\nP05 RICHTUNG X2=+\r\nP06 SKALIERUNG=1.0000\r\nP07 PRESET=0.0000\r\n#";
    powerOn(Clock::now());
}

void DeviceModel::powerOn(Clock::time_point now)
{
    state = DeviceState{};
    for (int i = 0; i < 3; ++i) {
        AxisState &a = state.axes[i];
        // Must precede rawAt, which reads the axis configuration from state and not from config.
        a.cfg = config.axes[i];
        a.raw = rawAt(i, now);
        a.zeroOffset = 0;
    }
    state.timerPeriod = config.timerTriggerPeriod;
    state.timerStart = now;
    state.timestampZero = now;
    state.powerOn = now;
    state.lastAdvance = now;
    // rawAt measures from state.powerOn, so the starting positions are taken once that holds the
    // new time. Ramps and sines then begin at cfg.start.
    for (int i = 0; i < 3; ++i)
        state.axes[i].raw = rawAt(i, now);
}

// A ramp from 50 with rate 1000 stands at 2550 after 2.5 s. For a sine the rate is in cycles per
// second: at 0.5 the first peak comes after 0.5 s.
int64_t DeviceModel::rawAt(int axis, Clock::time_point t) const
{
    const AxisConfig &c = state.axes[axis].cfg;
    const double s = std::chrono::duration<double>(t - state.powerOn).count();
    switch (c.motion.kind) {
    case MotionKind::Still:
        return c.start;
    case MotionKind::Ramp:
        return c.start + static_cast<int64_t>(std::llround(c.motion.rate * s));
    case MotionKind::Sine:
        return c.start +
               static_cast<int64_t>(std::llround(
                   c.motion.amplitude * std::sin(2 * std::numbers::pi * c.motion.rate * s)));
    }
    return c.start;
}

void DeviceModel::advance(Clock::time_point now)
{
    // An earlier time is raised to the last one, so the state does not run backwards and span is
    // not negative.
    if (now < state.lastAdvance)
        now = state.lastAdvance;
    const auto span = now - state.lastAdvance;
    for (int i = 0; i < 3; ++i) {
        AxisState &a = state.axes[i];
        if (!a.present())
            continue;
        if (a.armed1 || a.armed2) {
            // Walk the path in small steps so that a sine that went over a mark
            // and back between two looks is still seen to pass it.
            const auto steps = std::min<int64_t>(
                kMaxSamples,
                std::max<int64_t>(
                    1, std::chrono::duration_cast<std::chrono::milliseconds>(span).count()));
            int64_t from = a.raw;
            for (int64_t k = 1; k <= steps; ++k) {
                // Multiplying before dividing makes the last step end exactly at now, and each
                // step starts where the one before ended, so no part of the path is left out.
                const int64_t to = rawAt(i, state.lastAdvance + span * k / steps);
                latchCrossings(i, from, to);
                from = to;
            }
        }
        a.raw = rawAt(i, now);
    }
    state.lastAdvance = now;
    takeSeriesSamples(now);
}

void DeviceModel::latchCrossings(int axis, int64_t from, int64_t to)
{
    AxisState &a = state.axes[axis];
    // A step passes a mark if it crosses it in either direction, ends on it or starts on it. An
    // axis standing still on its mark therefore latches at the first look.
    auto passed = [&](int64_t mark) {
        return (from < mark && to >= mark) || (from > mark && to <= mark) || from == mark;
    };
    if (a.armed1 && passed(a.cfg.refMark1)) {
        // Uses the mark's own position and not the end of the step, so the latched value does not
        // depend on the step length. Clearing armed1 makes only the first pass count.
        a.ref1 = a.cfg.refMark1 - a.zeroOffset;
        a.latchBits |= status::kRef1Latched;
        a.armed1 = false;
    }
    if (a.armed2 && passed(a.cfg.refMark2)) {
        a.ref2 = a.cfg.refMark2 - a.zeroOffset;
        a.latchBits |= status::kRef2Latched;
        a.armed2 = false;
    }
    // Done once for each pair of latches: kDcRefValid blocks a repeat until the latch bits are
    // cleared. A zeroOffset of 300 gives a dcRef of -300.
    if ((a.latchBits & (status::kRef1Latched | status::kRef2Latched)) ==
            (status::kRef1Latched | status::kRef2Latched) &&
        !(a.latchBits & status::kDcRefValid)) {
        // With both marks known the device knows the counter's offset to the scale.
        a.dcRef = -a.zeroOffset;
        a.latchBits |= status::kDcRefValid;
    }
}

// Checks both masks in full before arming anything, so a refused call changes nothing. Masks 1 and
// 3 need axes 0 and 1, and arm the first mark of axis 0 and the second mark of both.
bool DeviceModel::armLatch(uint8_t mask1, uint8_t mask2)
{
    if ((mask1 | mask2) == 0 || ((mask1 | mask2) & ~0x7u))
        return false;
    for (int i = 0; i < 3; ++i)
        if (((mask1 | mask2) >> i & 1) && !state.axes[i].present())
            return false;
    for (int i = 0; i < 3; ++i) {
        if (mask1 >> i & 1)
            state.axes[i].armed1 = true;
        if (mask2 >> i & 1)
            state.axes[i].armed2 = true;
    }
    return true;
}

// Drops both marks of each named axis but keeps what has been latched. Unlike arming, it accepts
// an absent axis.
bool DeviceModel::disarmLatch(uint8_t mask)
{
    if (mask == 0 || (mask & ~0x7u))
        return false;
    for (int i = 0; i < 3; ++i)
        if (mask >> i & 1)
            state.axes[i].armed1 = state.axes[i].armed2 = false;
    return true;
}

uint8_t DeviceModel::armedMask() const
{
    uint8_t m = 0;
    for (int i = 0; i < 3; ++i)
        if (state.axes[i].armed1 || state.axes[i].armed2)
            m |= static_cast<uint8_t>(1u << i);
    return m;
}

uint16_t DeviceModel::statusWord(int axis) const
{
    const AxisState &a = state.axes[axis];
    if (!a.present())
        return status::kAbsent;
    uint16_t s = a.latchBits;
    if (a.armed1 || a.armed2)
        s |= status::kLatchArmed;
    // Error bit 0 becomes status bit 8, so a mask of 4 adds 0x0400.
    s |= static_cast<uint16_t>(a.errorMask) << 8;
    if (!a.supplyOn)
        s |= status::kSupplyOff;
    return s;
}

// Swings by 16000 around 32768 and so fits 16 bits. It repeats every 82 counts; signalB is the
// same wave a quarter period ahead: at raw 0 they give 32768 and 48768.
uint16_t DeviceModel::signalA(int axis) const
{
    const double phase =
        2 * std::numbers::pi * static_cast<double>(state.axes[axis].raw) / kSignalPeriod;
    return static_cast<uint16_t>(32768 + std::lround(16000 * std::sin(phase)));
}

uint16_t DeviceModel::signalB(int axis) const
{
    const double phase =
        2 * std::numbers::pi * static_cast<double>(state.axes[axis].raw) / kSignalPeriod;
    return static_cast<uint16_t>(32768 + std::lround(16000 * std::cos(phase)));
}

uint32_t DeviceModel::timestamp(int axis, Clock::time_point now) const
{
    if (!state.axes[axis].timestampOn)
        return 0;
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(now - state.timestampZero).count();
    // Counts whole periods: 2500 us at a period of 1000 gives 2. The max keeps a period of 0 from
    // dividing by zero, and the 32-bit result wraps around.
    return static_cast<uint32_t>(static_cast<uint64_t>(us) /
                                 std::max<uint32_t>(1, state.timestampPeriod));
}

// Adds the whole timer periods since timerStart to the base: base 10, period 1000 and 3500 us give
// 13. Whoever changes the timer must first store this result as the new base and restart
// timerStart, or past ticks are counted anew with the new period.
uint64_t DeviceModel::triggerCount(Clock::time_point now) const
{
    uint64_t n = state.triggerBase;
    if (state.timerTrigger && now > state.timerStart) {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(now - state.timerStart).count();
        n += static_cast<uint64_t>(us) / std::max<uint32_t>(1, state.timerPeriod);
    }
    return n;
}

int DeviceModel::presentAxes() const
{
    int n = 0;
    for (const auto &a : state.axes)
        n += a.present() ? 1 : 0;
    return n;
}

void DeviceModel::setInputLevel(int port, bool level, Clock::time_point now)
{
    if (port < 0 || port > 3)
        return;
    PortState &p = state.inputs[port];
    // Only the change from low to high triggers; setting a high input high again does nothing.
    const bool rising = level && !p.level;
    p.level = level;
    // Input 1 is the external trigger input.
    if (port == 0 && rising && state.extTrigger) {
        // Brings the axes to the time of the edge before the trigger is counted.
        advance(now);
        countTrigger();
    }
}

} // namespace tavosim
