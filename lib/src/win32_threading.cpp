// Threads, locks and time on Windows: Windows threads, critical sections and
// the performance counter.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include <process.h>

#include "platform.h"
#include "tavolink.h"

#include <new>

namespace {

// The Windows objects are built inside the Storage arrays of the library's types. A type that
// outgrew its array would overwrite what follows, so the sizes are checked at compile time.
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(TavoLock::Storage));
static_assert(sizeof(CONDITION_VARIABLE) <= sizeof(TavoCondition::Storage));
static_assert(sizeof(HANDLE) <= sizeof(TavoThread));

CRITICAL_SECTION *Native(TavoLock *lock)
{
    return reinterpret_cast<CRITICAL_SECTION *>(lock->Storage);
}

CONDITION_VARIABLE *Native(TavoCondition *condition)
{
    return reinterpret_cast<CONDITION_VARIABLE *>(condition->Storage);
}

// Carries both values through the single pointer that a thread start takes. It belongs to
// Tavo_StartThread until the thread exists, then to ThreadProc, which deletes it.
struct StartRecord {
    TavoThreadEntry Entry;
    void *Argument;
};

unsigned __stdcall ThreadProc(void *raw)
{
    auto *start = static_cast<StartRecord *>(raw);
    start->Entry(start->Argument);
    delete start;
    return 0;
}

// The performance counter's ticks per second, fixed at boot.
int64_t CounterFrequency()
{
    // A local static is initialised once even when several threads arrive together, so the system
    // is asked only once.
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    return frequency;
}

} // namespace

uint32_t Tavo_StartThread(TavoThreadEntry entry, void *argument, TavoThread *thread)
{
    auto *start = new (std::nothrow) StartRecord{entry, argument};
    if (start == nullptr)
        return Tavo_OutOfMemory;
    // The thread is made suspended so that it runs its first instruction at
    // the raised priority.
    const uintptr_t id = _beginthreadex(nullptr, 0, ThreadProc, start, CREATE_SUSPENDED, nullptr);
    if (id == 0) {
        // No thread was made, so ThreadProc will not delete the record.
        delete start;
        return Tavo_CantStartThread;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(id);
    SetThreadPriority(handle, THREAD_PRIORITY_TIME_CRITICAL);
    ResumeThread(handle);
    *thread = static_cast<TavoThread>(id);
    return 0;
}

// Closes the handle after the wait, so it may be called once per thread, and not from the thread
// itself, which would wait for ever.
uint32_t Tavo_WaitThread(TavoThread thread)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(thread);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    return 0;
}

uint32_t Tavo_InitThreadLock(TavoLock *lock)
{
    new (lock->Storage) CRITICAL_SECTION;
    InitializeCriticalSection(Native(lock));
    return 0;
}

// Critical sections have no priority inheritance; on Windows the lock stays
// a plain one.
uint32_t Tavo_InitInheritingLock(TavoLock *lock)
{
    return Tavo_InitThreadLock(lock);
}

uint32_t Tavo_AcquireThreadLock(TavoLock *lock)
{
    EnterCriticalSection(Native(lock));
    return 0;
}

// Tries at once, then polls until the deadline, then blocks; it always returns with the lock held.
// With a spin time of 0 the first failed try leads directly to the blocking call.
void Tavo_AcquireThreadLockSpinning(TavoLock *lock, int32_t spinMicroseconds)
{
    if (TryEnterCriticalSection(Native(lock)))
        return;
    const int64_t until = Tavo_MonotonicMicroseconds() + spinMicroseconds;
    while (Tavo_MonotonicMicroseconds() < until) {
        // A hint to the processor that this is a spin loop; the thread keeps its time slice.
        YieldProcessor();
        if (TryEnterCriticalSection(Native(lock)))
            return;
    }
    EnterCriticalSection(Native(lock));
}

uint32_t Tavo_ReleaseThreadLock(TavoLock *lock)
{
    LeaveCriticalSection(Native(lock));
    return 0;
}

uint32_t Tavo_FreeThreadLock(TavoLock *lock)
{
    DeleteCriticalSection(Native(lock));
    return 0;
}

uint32_t Tavo_InitCondition(TavoCondition *condition)
{
    new (condition->Storage) CONDITION_VARIABLE;
    InitializeConditionVariable(Native(condition));
    return 0;
}

// The caller must hold the lock exactly once. It is released during the wait and held again on
// return, after a time-out as well. The result does not tell a signal from a time-out and wake-ups
// can be spurious, so the caller has to check its own condition again.
void Tavo_WaitCondition(TavoCondition *condition, TavoLock *lock, int32_t milliseconds)
{
    SleepConditionVariableCS(Native(condition), Native(lock),
                             static_cast<DWORD>(milliseconds > 0 ? milliseconds : 0));
}

void Tavo_SignalCondition(TavoCondition *condition)
{
    WakeAllConditionVariable(Native(condition));
}

// A Windows condition variable owns nothing to free.
uint32_t Tavo_FreeCondition(TavoCondition *)
{
    return 0;
}

void Tavo_Sleep(int32_t milliseconds)
{
    // A negative value would convert to a huge wait, and -1 to INFINITE.
    if (milliseconds > 0)
        Sleep(static_cast<DWORD>(milliseconds));
}

int64_t Tavo_MonotonicMicroseconds()
{
    const int64_t frequency = CounterFrequency();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Seconds and remainder are scaled apart, since ticks times 1000000 would overflow after about
    // 10 days at 10 MHz. At that rate 25000005 ticks give 2 * 1000000 + 500000 = 2500000.
    return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

// Reads the same counter as Tavo_MonotonicMicroseconds, so the two can be compared; it is no
// calendar time. At 10 MHz, 25000005 ticks give 2 s and 500 ms.
void Tavo_GetStartTime(TavoTimeStamp *stamp)
{
    const int64_t frequency = CounterFrequency();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t ticks = now.QuadPart;
    stamp->Seconds = ticks / frequency;
    stamp->Milliseconds = static_cast<int32_t>((ticks % frequency) * 1000 / frequency);
}
