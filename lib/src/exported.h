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

#include "connection.h"
#include "handles.h"

#include <cstdint>
#include <initializer_list>

// Handle lookups that check the kind of the entry. A connection handle must
// be a root entry, an axis or port handle a child entry of that kind; the
// child's connection is looked up through its ParentHandle.
uint32_t Tavo_LookupConnection(int32_t handle, Connection **conn);
uint32_t Tavo_LookupAxis(int32_t handle, Connection **conn, const AxisRef **axis);
uint32_t Tavo_LookupPort(int32_t handle, Connection **conn, const PortRef **port);

// Connection functions: work(Connection &) under CommandLock.
template <class Work>
uint32_t Tavo_ConnectionCall(int32_t handle, Work &&work)
{
    Connection *conn = nullptr;
    if (uint32_t r = Tavo_LookupConnection(handle, &conn))
        return r;
    TavoLockGuard guard(conn->CommandLock);
    return work(*conn);
}

// Axis functions: work(Connection &, int32_t axisIndex) under CommandLock.
template <class Work>
uint32_t Tavo_AxisCall(int32_t handle, Work &&work)
{
    Connection *conn = nullptr;
    const AxisRef *axis = nullptr;
    if (uint32_t r = Tavo_LookupAxis(handle, &conn, &axis))
        return r;
    TavoLockGuard guard(conn->CommandLock);
    return work(*conn, axis->Index);
}

// Port functions: work(Connection &, const PortRef &) under CommandLock.
template <class Work>
uint32_t Tavo_PortCall(int32_t handle, Work &&work)
{
    Connection *conn = nullptr;
    const PortRef *port = nullptr;
    if (uint32_t r = Tavo_LookupPort(handle, &conn, &port))
        return r;
    TavoLockGuard guard(conn->CommandLock);
    return work(*conn, *port);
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
