// The shapes of an exported function. Each exported function checks its
// fixed-range arguments first (Tavo_ParamInvalid), then runs its work
// through one of these helpers, which look the handle up and hold the
// connection's CommandLock around the work, and finally maps the device's
// status after the lock is released:
//
//     uint32_t TavoPresetCounter(int32_t handle)
//     {
//         return Tavo_MapStatus(Tavo_ConnectionCall(handle, [](Connection &c) {
//             return TavoCmd_TavoModeCmd(c, 1);
//         }), {{1, Tavo_CantPreset}});
//     }
#pragma once

#include "connection_record.h"
#include "handles.h"
#include "tavolink.h"

#include <cstdint>
#include <initializer_list>

// Handle lookups that check the kind of the entry. A connection handle must
// be a root entry, an axis or port handle a child entry of that kind; the
// child's connection is looked up through its ParentHandle. These do not
// hold the record: they are for code that owns the connection (tests, tools).
uint32_t Tavo_LookupConnection(int32_t handle, Connection **conn);
uint32_t Tavo_LookupAxis(int32_t handle, Connection **conn, const AxisRef **axis);
uint32_t Tavo_LookupPort(int32_t handle, Connection **conn, const PortRef **port);

// A call inside a connection record. A handle may be closed by one thread
// while other threads are inside calls on it: TavoClose frees the record
// only once every use has been released, and a call that finds Closed set
// once it holds CommandLock answers Tavo_InvalidHandle instead of working
// on a closed link. The use is taken in the same hold of the handle table's
// lock as the lookup, so the record cannot go between the two.
class ConnectionUse {
public:
    ConnectionUse() = default;
    ~ConnectionUse() { Release(); }
    ConnectionUse(const ConnectionUse &) = delete;
    ConnectionUse &operator=(const ConnectionUse &) = delete;

    Connection *Get() const { return conn_; }
    void Release();
    // Lets go of the record without counting down: for TavoClose, which
    // frees it.
    void Abandon() { conn_ = nullptr; }

private:
    friend uint32_t Tavo_UseHandle(int32_t, HandleKind, ConnectionUse &, const void **);
    Connection *conn_ = nullptr;
};

// The lookups of the exported functions: like the ones above, and the
// connection is held by `use` as long as it lives.
uint32_t Tavo_UseHandle(int32_t handle, HandleKind wanted, ConnectionUse &use, const void **object);
uint32_t Tavo_UseConnection(int32_t handle, ConnectionUse &use);
uint32_t Tavo_UseAxis(int32_t handle, ConnectionUse &use, const AxisRef **axis);
uint32_t Tavo_UsePort(int32_t handle, ConnectionUse &use, const PortRef **port);

// A call that let go of CommandLock on its way (a receiver stop waits for
// another one without the lock) may find the connection closed when it is
// done: it answers Tavo_InvalidHandle then, not the failure of an exchange
// on a closed link.
inline uint32_t Tavo_UnlessClosed(const Connection &conn, uint32_t result)
{
    return conn.Closed ? Tavo_InvalidHandle : result;
}

// Connection functions: work(Connection &) under CommandLock.
template <class Work>
uint32_t Tavo_ConnectionCall(int32_t handle, Work &&work)
{
    ConnectionUse use;
    if (uint32_t r = Tavo_UseConnection(handle, use))
        return r;
    TavoLockGuard guard(use.Get()->CommandLock);
    if (use.Get()->Closed)
        return Tavo_InvalidHandle;
    return Tavo_UnlessClosed(*use.Get(), work(*use.Get()));
}

// Axis functions: work(Connection &, int32_t axisIndex) under CommandLock.
template <class Work>
uint32_t Tavo_AxisCall(int32_t handle, Work &&work)
{
    ConnectionUse use;
    const AxisRef *axis = nullptr;
    if (uint32_t r = Tavo_UseAxis(handle, use, &axis))
        return r;
    TavoLockGuard guard(use.Get()->CommandLock);
    if (use.Get()->Closed)
        return Tavo_InvalidHandle;
    return Tavo_UnlessClosed(*use.Get(), work(*use.Get(), axis->Index));
}

// Port functions: work(Connection &, const PortRef &) under CommandLock.
template <class Work>
uint32_t Tavo_PortCall(int32_t handle, Work &&work)
{
    ConnectionUse use;
    const PortRef *port = nullptr;
    if (uint32_t r = Tavo_UsePort(handle, use, &port))
        return r;
    TavoLockGuard guard(use.Get()->CommandLock);
    if (use.Get()->Closed)
        return Tavo_InvalidHandle;
    return Tavo_UnlessClosed(*use.Get(), work(*use.Get(), *port));
}

// Replaces a device status by a function's own code; any other value passes.
struct StatusMapping {
    uint32_t Status;
    uint32_t Result;
};

inline uint32_t Tavo_MapStatus(uint32_t result, std::initializer_list<StatusMapping> mapping)
{
    for (const StatusMapping &m : mapping)
        if (result == m.Status)
            return m.Result;
    return result;
}
