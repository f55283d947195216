// Working with an open connection as a whole: name lookup, versions,
// time-out, link test and status, reset and identification.
#include "Tavo/connection_internal.h"
#include "Tavo_cmd/connection.h"
#include "cmdtcp.h"
#include "exported.h"
#include "tavolink.h"

#include <cstdio>

uint32_t TavoGetHostIP(const char *host, uint32_t *address)
{
    return Tavo_GetHostIP(host, address);
}

uint32_t TavoSetTimeout(int32_t handle, int32_t timeoutMs)
{
    const int32_t timeout = timeoutMs < Tavo_MinimumTimeout ? Tavo_MinimumTimeout : timeoutMs;
    return Tavo_ConnectionCall(handle, [&](Connection &c) -> uint32_t {
        if (TCP_SetTimeout(&c.Link, timeout) != 0)
            return Tavo_IllegalParameter;
        return 0;
    });
}

uint32_t TavoTestConnection(int32_t handle, const uint8_t *testData, uint8_t *echo, int32_t length,
                            int32_t *echoed)
{
    *echoed = 0;
    // The echo buffer is known to hold the test data, and no more.
    return Tavo_ConnectionCall(handle, [&](Connection &c) {
        return TavoCmd_TestConnection(c, testData, length, echo, length, echoed);
    });
}

uint32_t TavoGetConnectionStatus(int32_t handle, int32_t *status)
{
    ConnectionUse use;
    if (uint32_t r = Tavo_UseConnection(handle, use))
        return r;
    Connection *conn = use.Get();
    *status = conn->Link.LinkStatus;
    return 0;
}

uint32_t TavoGetInterfaceVersion(int32_t handle, uint32_t *version)
{
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_GetInterfaceVersion(c, version); });
}

uint32_t TavoGetVersion(int32_t handle, char *buffer, int32_t size)
{
    return Tavo_ConnectionCall(handle, [&](Connection &c) -> uint32_t {
        uint32_t firmware = 0;
        if (uint32_t r = TavoCmd_GetVersion(c, 0, &firmware))
            return r;
        // Cut to the buffer and terminated; a buffer of no size gets nothing.
        if (buffer != nullptr && size > 0)
            std::snprintf(buffer, static_cast<size_t>(size), "%08d", static_cast<int>(firmware));
        return 0;
    });
}

uint32_t TavoReset(int32_t handle)
{
    return Tavo_ConnectionCall(handle, [](Connection &c) {
        const uint32_t result = TavoCmd_Reset(c);
        // The device restarts and drops the link whatever the send reported.
        Tavo_CloseSocketField(c.Link.Socket);
        c.Link.LinkStatus = LinkStatus_Reset;
        return result;
    });
}

uint32_t TavoIdentify(int32_t handle, uint32_t mode)
{
    if (mode > 1)
        return Tavo_ParamInvalid;
    return Tavo_ConnectionCall(handle, [&](Connection &c) { return TavoCmd_Identify(c, mode); });
}
