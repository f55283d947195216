// Platform services: the only seam between the library and the operating
// system. linux_commtcp/linux_threading implement it on POSIX, the win32_*
// files on Windows. Nothing else in the library includes an OS header.
#pragma once

#include <cstdint>

// A socket descriptor; Tavo_NoSocket marks a field whose socket is not open.
using TavoSocket = int32_t;
inline constexpr TavoSocket Tavo_NoSocket = -1;

// The device's TCP command port and the limits of the UDP port search.
inline constexpr uint16_t Tavo_DevicePort = 1050;
inline constexpr uint32_t Tavo_UdpFirstPort = 1024;
inline constexpr uint32_t Tavo_UdpPortLimit = 32768;
inline constexpr int Tavo_UdpReceiveBuffer = 131072;
inline constexpr int32_t Tavo_DefaultSocketTimeout = 3000;

// Opaque storage for the platform's mutex (pthread mutex, critical section).
struct TavoLock {
    alignas(8) unsigned char Storage[64];
};

// Opaque storage for the platform's condition variable.
struct TavoCondition {
    alignas(8) unsigned char Storage[64];
};

// The platform's thread identifier.
using TavoThread = uintptr_t;

// A point in time on a clock that only moves forward. Elapsed times are
// measured on it so that a change of the wall clock cannot stretch or cut a
// wait.
struct TavoTimeStamp {
    int64_t Seconds;
    int32_t Milliseconds;
};

// Socket layer.
uint32_t Tavo_GetHostIP(const char *host, uint32_t *address);
uint32_t Tavo_OpenSocket(uint32_t address, TavoSocket *socket, int32_t timeoutMs);
uint32_t Tavo_SendSocket(TavoSocket socket, const void *data, int32_t length);
uint32_t Tavo_ReceiveSocket(TavoSocket socket, void *buffer, int32_t *length);
// Like Tavo_ReceiveSocket, but waits at most waitMs for the first byte
// (Tavo_ConnTimeout when none comes), whatever the socket's own time-out.
uint32_t Tavo_ReceiveSocketWithin(TavoSocket socket, void *buffer, int32_t *length, int32_t waitMs);
// The receive time-out of a socket in ms; 0 when it has none.
int32_t Tavo_GetSocketTimeout(TavoSocket socket);
uint32_t Tavo_CloseSocket(TavoSocket socket);
uint32_t Tavo_SetSocketTimeout(TavoSocket socket, int32_t timeoutMs);
uint32_t Tavo_OpenUDP(TavoSocket tcpSocket, TavoSocket *udpSocket, uint32_t *localAddress,
                      uint32_t *localPort);
// The receiver waits with Tavo_WaitReceiveUDPBatch instead, so that a stop wakes it.
int Tavo_WaitForUDPData(TavoSocket udpSocket, int32_t timeoutUs);
// *received and *sender are written only when a datagram was taken (an
// empty one included); the result is 1 only for a datagram of 1 byte or more.
int Tavo_ReceiveUDP(TavoSocket udpSocket, void *buffer, uint32_t bufferLength, int32_t *waiting,
                    int32_t *received, uint32_t *sender);

// One datagram of a batch receive.
struct TavoDatagramInfo {
    int32_t Waiting;  // bytes waiting just before it was taken: on Linux its own full length,
                      // on Windows everything queued
    int32_t Received; // bytes stored, a longer datagram cut to the buffer length; 0 if empty
    uint32_t Sender;  // the sender's IPv4 address, host order; 0 when not asked for
};

// Takes up to `count` waiting datagrams without blocking: datagram i goes to
// buffers + i * bufferLength and is described by datagrams[i]. Returns the
// number taken, empty datagrams included; fewer than `count` means that the
// queue was found empty or the receive failed (the error is not reported).
// Without `senders` no datagram's sender is asked for, which costs the
// kernel less per datagram where Tavo_FilterUDPSender already keeps others'
// datagrams out.
int32_t Tavo_ReceiveUDPBatch(TavoSocket udpSocket, uint8_t *buffers, uint32_t bufferLength,
                             int32_t count, TavoDatagramInfo *datagrams, bool senders = true);

// Has the system drop every datagram that does not come from `sender`
// (IPv4, host order) before it is queued on udpSocket, and throws away what
// was queued before. Returns 1 when the system filters so, 0 when it cannot
// (Windows): a receiver then asks for each datagram's sender and drops
// those of others itself.
int Tavo_FilterUDPSender(TavoSocket udpSocket, uint32_t sender);

// A wake-up signal for the receiver thread, which blocks on its UDP socket
// and must still be stopped at once. Open is 0 in a zero-filled record;
// Native is the platform's object: on Linux the UDP socket itself, which
// the signal shuts down for reading, so the event is for a socket whose
// reading ends with it; on Windows a loopback socket connected to itself,
// which the wait watches beside the UDP socket.
struct TavoWakeEvent {
    int32_t Open;
    int32_t WaitMs;
    intptr_t Native;
};

// An event for waits on udpSocket that last at most waitMs each (on Linux
// this sets the socket's receive time-out). 0 on success, 1 if the
// platform has no event to give.
uint32_t Tavo_CreateWakeEvent(TavoWakeEvent *event, TavoSocket udpSocket, int32_t waitMs);
void Tavo_SignalWakeEvent(TavoWakeEvent *event);
void Tavo_FreeWakeEvent(TavoWakeEvent *event);
// Waits until datagrams are waiting, the event is signalled or the event's
// WaitMs have passed, then takes up to `count` datagrams as
// Tavo_ReceiveUDPBatch does, in one system call where the platform can.
// Returns the number taken: 0 after a time-out, and on Windows after a
// signal; on Linux, once the datagrams queued before the signal are taken,
// empty datagrams, which a receiver takes as the end of a pass in any case.
int32_t Tavo_WaitReceiveUDPBatch(TavoSocket udpSocket, TavoWakeEvent *event, uint8_t *buffers,
                                 uint32_t bufferLength, int32_t count, TavoDatagramInfo *datagrams,
                                 bool senders = true);
// The IPv4 address (host order) of the peer of a connected socket.
uint32_t Tavo_GetPeerAddress(TavoSocket socket, uint32_t *address);

// Thread layer.
using TavoThreadEntry = void (*)(void *argument);
uint32_t Tavo_StartThread(TavoThreadEntry entry, void *argument, TavoThread *thread);
uint32_t Tavo_WaitThread(TavoThread thread);
uint32_t Tavo_InitThreadLock(TavoLock *lock);
// A lock that a real-time thread waits for: its holder runs at the waiter's
// priority until it lets go (priority inheritance where the platform has
// it), so that a reader preempted inside the lock does not stall the
// receiver. Contended, it costs more than a plain lock.
uint32_t Tavo_InitInheritingLock(TavoLock *lock);
uint32_t Tavo_AcquireThreadLock(TavoLock *lock);
// Takes the lock, trying for up to spinMicroseconds without sleeping before
// it waits as Tavo_AcquireThreadLock does. A thread that keeps trying takes
// the lock the moment its holder lets go; one that sleeps must first be
// woken, and an inheriting lock is handed to it while it sleeps, so that
// its holder, wanting the lock back, waits until the sleeper has run.
void Tavo_AcquireThreadLockSpinning(TavoLock *lock, int32_t spinMicroseconds);
uint32_t Tavo_ReleaseThreadLock(TavoLock *lock);
uint32_t Tavo_FreeThreadLock(TavoLock *lock);
// A condition that threads holding a lock wait on until another thread
// signals a change. A wait may also end without a signal, so a waiter
// looks at what it waits for again after each one.
uint32_t Tavo_InitCondition(TavoCondition *condition);
// Called with `lock` held: lets go of it, waits until the condition is
// signalled or `milliseconds` have passed, and takes it again.
void Tavo_WaitCondition(TavoCondition *condition, TavoLock *lock, int32_t milliseconds);
// Wakes every thread that waits on the condition.
void Tavo_SignalCondition(TavoCondition *condition);
uint32_t Tavo_FreeCondition(TavoCondition *condition);
void Tavo_Sleep(int32_t milliseconds);
// The monotonic clock in microseconds, for short intervals.
int64_t Tavo_MonotonicMicroseconds();
void Tavo_GetStartTime(TavoTimeStamp *stamp);
int32_t Tavo_TimeElapsed(const TavoTimeStamp *stamp);

// Scoped hold of a platform lock.
class TavoLockGuard {
public:
    explicit TavoLockGuard(TavoLock &lock) : lock_(lock) { Tavo_AcquireThreadLock(&lock_); }
    ~TavoLockGuard() { Tavo_ReleaseThreadLock(&lock_); }
    TavoLockGuard(const TavoLockGuard &) = delete;
    TavoLockGuard &operator=(const TavoLockGuard &) = delete;

private:
    TavoLock &lock_;
};
