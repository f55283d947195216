// Threads, locks and time on Linux: POSIX threads and the monotonic clock.
#include "platform.h"

#include "tavolink.h"

#include <ctime>
#include <new>
#include <pthread.h>
#include <sched.h>

namespace {

// TavoLock, TavoCondition and TavoThread hold the POSIX objects as raw storage, so the build must
// stop on a platform where those do not fit.
static_assert(sizeof(pthread_mutex_t) <= sizeof(TavoLock::Storage));
static_assert(sizeof(pthread_cond_t) <= sizeof(TavoCondition::Storage));
static_assert(sizeof(pthread_t) <= sizeof(TavoThread));

pthread_mutex_t *Native(TavoLock *lock)
{
    return reinterpret_cast<pthread_mutex_t *>(lock->Storage);
}

pthread_cond_t *Native(TavoCondition *condition)
{
    return reinterpret_cast<pthread_cond_t *>(condition->Storage);
}

// Carries both values through the single pointer that pthread_create passes on. The new thread
// owns the record once it has been created.
struct StartRecord {
    TavoThreadEntry Entry;
    void *Argument;
};

void *ThreadProc(void *raw)
{
    auto *start = static_cast<StartRecord *>(raw);
    // The record is freed only after the entry function returns, so a thread that leaves by
    // pthread_exit would not free it.
    start->Entry(start->Argument);
    delete start;
    return nullptr;
}

} // namespace

uint32_t Tavo_StartThread(TavoThreadEntry entry, void *argument, TavoThread *thread)
{
    auto *start = new (std::nothrow) StartRecord{entry, argument};
    if (start == nullptr)
        return Tavo_OutOfMemory;
    pthread_t id;
    if (pthread_create(&id, nullptr, ThreadProc, start) != 0) {
        // No thread took over the record, so it is freed here. After a successful create it must
        // not be touched, because the thread may already have deleted it.
        delete start;
        return Tavo_CantStartThread;
    }
    // Without the right to real-time scheduling the thread keeps its normal
    // priority; that is not an error.
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_RR);
    pthread_setschedparam(id, SCHED_RR, &param);
    *thread = static_cast<TavoThread>(id);
    return 0;
}

uint32_t Tavo_WaitThread(TavoThread thread)
{
    // The join also releases the thread's resources, so each thread may be waited for once only.
    pthread_join(static_cast<pthread_t>(thread), nullptr);
    return 0;
}

uint32_t Tavo_InitThreadLock(TavoLock *lock)
{
    new (lock->Storage) pthread_mutex_t;
    pthread_mutex_init(Native(lock), nullptr);
    return 0;
}

uint32_t Tavo_InitInheritingLock(TavoLock *lock)
{
    new (lock->Storage) pthread_mutex_t;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // While a thread of higher priority waits for the lock, its holder runs at that priority, so
    // threads of middle priority cannot keep the waiter out.
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    // Where such a mutex cannot be created, a plain one takes its place and the lock still
    // excludes other threads.
    if (pthread_mutex_init(Native(lock), &attr) != 0)
        pthread_mutex_init(Native(lock), nullptr);
    pthread_mutexattr_destroy(&attr);
    return 0;
}

uint32_t Tavo_AcquireThreadLock(TavoLock *lock)
{
    pthread_mutex_lock(Native(lock));
    return 0;
}

// For locks that are held briefly: trying for a short time can avoid the cost of going to sleep
// and being woken. Once the time is up it blocks normally, so the lock is held on return either
// way.
void Tavo_AcquireThreadLockSpinning(TavoLock *lock, int32_t spinMicroseconds)
{
    if (pthread_mutex_trylock(Native(lock)) == 0)
        return;
    const int64_t until = Tavo_MonotonicMicroseconds() + spinMicroseconds;
    while (Tavo_MonotonicMicroseconds() < until) {
#if defined(__x86_64__) || defined(__i386__)
        // Tells the processor that this is a spin loop, which saves power and leaves more to a
        // sibling hardware thread.
        __builtin_ia32_pause();
#endif
        if (pthread_mutex_trylock(Native(lock)) == 0)
            return;
    }
    pthread_mutex_lock(Native(lock));
}

uint32_t Tavo_ReleaseThreadLock(TavoLock *lock)
{
    pthread_mutex_unlock(Native(lock));
    return 0;
}

uint32_t Tavo_FreeThreadLock(TavoLock *lock)
{
    pthread_mutex_destroy(Native(lock));
    return 0;
}

// On the monotonic clock, so that a change of the wall clock cannot stretch
// a wait.
uint32_t Tavo_InitCondition(TavoCondition *condition)
{
    new (condition->Storage) pthread_cond_t;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Must be the clock that Tavo_WaitCondition reads for its deadline; with another one the wait
    // would end at the wrong time.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    const int r = pthread_cond_init(Native(condition), &attr);
    pthread_condattr_destroy(&attr);
    return r == 0 ? 0 : 1;
}

void Tavo_WaitCondition(TavoCondition *condition, TavoLock *lock, int32_t milliseconds)
{
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    // The deadline is absolute and its nanoseconds must stay below one second: 900000000 plus 250
    // ms is 1150000000, which carries 1 s and leaves 150000000.
    const int64_t ns = static_cast<int64_t>(until.tv_nsec) + int64_t{milliseconds} * 1000000;
    until.tv_sec += static_cast<time_t>(ns / 1000000000);
    until.tv_nsec = static_cast<long>(ns % 1000000000);
    // The caller must hold the lock and holds it again on return. Time-out, signal and spurious
    // wake-up look the same, so the awaited state has to be checked again.
    pthread_cond_timedwait(Native(condition), Native(lock), &until);
}

void Tavo_SignalCondition(TavoCondition *condition)
{
    // Wakes every waiting thread, not just one; each then checks its own state.
    pthread_cond_broadcast(Native(condition));
}

uint32_t Tavo_FreeCondition(TavoCondition *condition)
{
    pthread_cond_destroy(Native(condition));
    return 0;
}

int64_t Tavo_MonotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void Tavo_Sleep(int32_t milliseconds)
{
    if (milliseconds <= 0)
        return;
    timespec ts{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time left back to ts when a signal interrupts it, so the loop sleeps
    // just the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void Tavo_GetStartTime(TavoTimeStamp *stamp)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    stamp->Seconds = ts.tv_sec;
    // Cut to whole milliseconds, so the value stays within 0 to 999.
    stamp->Milliseconds = static_cast<int32_t>(ts.tv_nsec / 1000000L);
}
