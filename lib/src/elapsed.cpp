// Elapsed time from a stamp of the platform's monotonic clock; the same
// arithmetic on every platform.
#include "platform.h"

int32_t Tavo_TimeElapsed(const TavoTimeStamp *stamp)
{
    TavoTimeStamp now;
    Tavo_GetStartTime(&now);
    return static_cast<int32_t>((now.Seconds - stamp->Seconds) * 1000 +
                                (now.Milliseconds - stamp->Milliseconds));
}
