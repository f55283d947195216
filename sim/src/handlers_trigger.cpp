// Triggers and timestamps: timer, external and software trigger, the
// trigger counter, the timestamp period and counter, input termination.
// Periods are in microseconds; both clocks tick once per microsecond.
#include "handlers.h"

namespace tavosim::detail {

namespace {
constexpr uint32_t kMinTimerPeriod = 10;       // 100 kHz
constexpr uint32_t kMaxTimerPeriod = 10000000; // 10 s
constexpr uint8_t kTicksPerMicrosecond = 1;

constexpr std::size_t kMaxEndedRuns = 256;

// Ends the running timer run for the stream, which still sends what fell
// due in it.
void EndTimerRun(Context &c)
{
    DeviceState &s = c.st();
    if (!s.timerTrigger || !s.streaming)
        return;
    if (s.endedRuns.size() == kMaxEndedRuns)
        s.endedRuns.pop_front();
    s.endedRuns.push_back({s.timerStart, c.now, s.timerPeriod, s.triggerBase});
}

// Moves the timer's ticks so far into the base count, so that the timer can
// be switched or re-timed without changing the trigger counter.
void FoldTimer(Context &c)
{
    EndTimerRun(c);
    c.st().triggerBase = c.model.triggerCount(c.now);
    c.st().timerStart = c.now;
}

void EnDisTimerTrigCmd(Context &c)
{
    const uint8_t mode = c.u8(0);
    if (mode > 1)
        return c.status8(2);
    DeviceState &s = c.st();
    if (mode == 1) {
        if (s.extTrigger)
            return c.status8(1);
        if (!s.timerTrigger) {
            FoldTimer(c);
            s.timerTrigger = true;
        }
    } else if (s.timerTrigger) {
        FoldTimer(c);
        s.timerTrigger = false;
    }
    c.services.streamChanged();
    c.status8(0);
}

void SetTriggerPeriodCmd(Context &c)
{
    const uint32_t period = c.u32(0);
    if (period < kMinTimerPeriod || period > kMaxTimerPeriod)
        return c.status8(1);
    FoldTimer(c);
    c.st().timerPeriod = period;
    c.services.streamChanged();
    c.status8(0);
}

void EnDisExtTrigCmd(Context &c)
{
    const uint8_t on = c.u8(0);
    if (on > 1)
        return c.status8(2);
    if (on == 1 && c.st().timerTrigger)
        return c.status8(1);
    c.st().extTrigger = on == 1;
    c.status8(0);
}

void ResetTriggerCountCmd(Context &c)
{
    EndTimerRun(c);
    c.st().triggerBase = 0;
    c.st().timerStart = c.now;
}

void SoftwareTriggerCmd(Context &c)
{
    if (c.st().timerTrigger)
        return c.status8(1);
    if (c.st().extTrigger)
        return c.status8(2);
    c.st().lastSoftwareSource = c.u8(0);
    c.model.countTrigger();
    c.services.streamChanged();
    c.status8(0);
}

void GetTriggerTicksCmd(Context &c)
{
    c.put8(kTicksPerMicrosecond);
}
void GetTimestampTicksCmd(Context &c)
{
    c.put8(kTicksPerMicrosecond);
}
void GetTimerTriggerPeriodCmd(Context &c)
{
    c.put32(c.st().timerPeriod);
}

void SetTimestampPeriodCmd(Context &c)
{
    const uint32_t period = c.u32(0);
    if (period == 0)
        return c.status8(1);
    c.st().timestampPeriod = period;
    c.status8(0);
}

void ResetTimestCountCmd(Context &c)
{
    c.st().timestampZero = c.now;
}

void EnDisIncrInpTermCmd(Context &c)
{
    if (c.u8(0) > 1)
        return c.status8(1);
    c.st().incrTermination = c.u8(0) == 1;
    c.status8(0);
}

} // namespace

void RegisterTriggerHandlers(HandlerTable &t)
{
    t[cmd::EnDisTimerTrig] = EnDisTimerTrigCmd;
    t[cmd::SetTriggerPeriod] = SetTriggerPeriodCmd;
    t[cmd::EnDisExtTrig] = EnDisExtTrigCmd;
    t[cmd::ResetTriggerCount] = ResetTriggerCountCmd;
    t[cmd::SoftwareTrigger] = SoftwareTriggerCmd;
    t[cmd::GetTriggerTicks] = GetTriggerTicksCmd;
    t[cmd::GetTimestampTicks] = GetTimestampTicksCmd;
    t[cmd::GetTimerTriggerPeriod] = GetTimerTriggerPeriodCmd;
    t[cmd::SetTimestampPeriod] = SetTimestampPeriodCmd;
    t[cmd::ResetTimestCount] = ResetTimestCountCmd;
    t[cmd::EnDisIncrInpTerm] = EnDisIncrInpTermCmd;
}

} // namespace tavosim::detail
