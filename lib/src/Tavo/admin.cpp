// The device's connections: how many, which, and terminating another one.
#include "Tavo_cmd/admin.h"
#include "exported.h"
#include "tavolink.h"

// Both queries go through TavoCmd_GetConnectionInfo under Tavo_ConnectionCall: this one passes a
// null array with room for 0 entries, so only the number comes back, while TavoConnectionInfo
// hands over the caller's array and its size.
uint32_t TavoGetNumberOfOpenConnections(int32_t handle, uint32_t *number)
{
    *number = 0;
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_GetConnectionInfo(c, nullptr, 0, number); });
}

uint32_t TavoConnectionInfo(int32_t handle, ConnectionEntry *entries, uint32_t count,
                            uint32_t *number)
{
    *number = 0;
    // The number was zeroed first, so a call that fails early leaves 0, not an old value.
    return Tavo_ConnectionCall(handle, [&](Connection &c) {
        return TavoCmd_GetConnectionInfo(c, entries, count, number);
    });
}

uint32_t TavoTerminateConnection(int32_t handle, int32_t id)
{
    return Tavo_ConnectionCall(handle,
                               [&](Connection &c) { return TavoCmd_TerminateConnection(c, id); });
}
