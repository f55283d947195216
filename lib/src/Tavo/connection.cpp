// Opening and closing connections.
#include "Tavo/connection_internal.h"
#include "Tavo_cmd/connection.h"
#include "cmdtcp.h"
#include "datafields.h"
#include "exported.h"
#include "handles.h"
#include "receiver_stop.h"
#include "tavolink.h"

#include <new>

namespace {

constexpr int32_t kDefaultConnectTimeout = 3000;

int32_t ConnectTimeout(int32_t timeoutMs)
{
    if (timeoutMs == 0)
        return kDefaultConnectTimeout;
    return timeoutMs < Tavo_MinimumTimeout ? Tavo_MinimumTimeout : timeoutMs;
}

// Frees a record that is no longer registered under a handle, with
// everything it still owns.
void Discard(Connection *conn)
{
    Tavo_DropFifo(*conn);
    Tavo_FreeThreadLock(&conn->FifoLock);
    Tavo_FreeThreadLock(&conn->CommandLock);
    Tavo_CloseSocketField(conn->Link.UdpSocket);
    Tavo_CloseSocketField(conn->Link.Socket);
    delete conn;
}

// A half-opened connection leaves nothing behind.
uint32_t TearDown(Connection *conn, int32_t *handle, uint32_t result)
{
    Tavo_FreeHandle(conn->OwnHandle);
    Discard(conn);
    *handle = 0;
    return result;
}

bool InterfaceSupported(uint32_t version)
{
    const uint32_t major = version >> 24;
    const uint32_t minor = (version >> 16) & 0xFF;
    return major == 1 && minor >= 4;
}

uint32_t OpenConnection(uint32_t address, int32_t *handle, int32_t timeoutMs, char *version,
                        int32_t versionSize, bool checkInterface)
{
    *handle = 0;
    const int32_t timeout = ConnectTimeout(timeoutMs);
    auto *conn = new (std::nothrow) Connection();
    if (conn == nullptr)
        return Tavo_OutOfMemory;
    conn->Link.Socket = Tavo_NoSocket;
    conn->Link.UdpSocket = Tavo_NoSocket;
    if (uint32_t r = Tavo_OpenSocket(address, &conn->Link.Socket, timeout)) {
        delete conn;
        return r;
    }
    Tavo_InitThreadLock(&conn->CommandLock);
    // The real-time receiver waits for FifoLock while a reader holds it.
    Tavo_InitInheritingLock(&conn->FifoLock);
    conn->Interface = Tavo_GetTCPCommandInterface();
    conn->ReservedWord = 0;

    int32_t own = 0;
    if (uint32_t r = Tavo_ReserveHandle(&own, conn)) {
        Discard(conn);
        return r;
    }
    conn->OwnHandle = own;
    conn->LinkState = &conn->Link;
    conn->Link.LinkStatus = LinkStatus_Ok;
    conn->MasterFlag = 0;
    conn->FifoSize = Tavo_DefaultFifoSize;
    Tavo_InitDataFields(conn);
    Tavo_CalculateOffsets(conn);

    if (version != nullptr && versionSize != 0) {
        if (uint32_t r = TavoGetVersion(own, version, versionSize))
            return TearDown(conn, handle, r);
    }
    if (checkInterface) {
        // Nobody else knows the handle yet: no lock is needed.
        uint32_t word = 0;
        if (TavoCmd_GetInterfaceVersion(*conn, &word) != 0 || !InterfaceSupported(word))
            return TearDown(conn, handle, Tavo_IFVersionInv);
    }

    for (int32_t i = 0; i < Tavo_AxisCount; ++i)
        conn->Axes[i] = {own, i};
    for (int32_t i = 0; i < 2 * Tavo_PortCount; ++i)
        conn->Ports[i] = {own, i % Tavo_PortCount, i >= Tavo_PortCount ? 1 : 0};
    *handle = own;
    return 0;
}

// Switches the device's streaming off after the receiver has stopped; the
// connection is closed whatever the device answers.
void SwitchSoftRealtimeOff(Connection &conn)
{
    if (conn.MasterFlag == 0)
        TavoCmd_RequestMaster(conn);
    TavoCmd_EnDisSoftRT(conn, 0);
    TavoCmd_ReleaseMaster(conn);
}

} // namespace

void Tavo_CloseSocketField(TavoSocket &socket)
{
    if (socket == Tavo_NoSocket)
        return;
    Tavo_CloseSocket(socket);
    socket = Tavo_NoSocket;
}

uint32_t TavoOpen(uint32_t address, int32_t *handle, int32_t timeoutMs, char *version,
                  int32_t versionSize)
{
    return OpenConnection(address, handle, timeoutMs, version, versionSize, true);
}

uint32_t TavoOpenNoIFCheck(uint32_t address, int32_t *handle, int32_t timeoutMs, char *version,
                           int32_t versionSize)
{
    return OpenConnection(address, handle, timeoutMs, version, versionSize, false);
}

uint32_t TavoClose(int32_t handle)
{
    Connection *conn = nullptr;
    if (uint32_t r = Tavo_LookupConnection(handle, &conn))
        return r;
    Tavo_AcquireThreadLock(&conn->CommandLock);
    if (conn->SoftRTActive) {
        Tavo_StopReceiver(*conn);
        SwitchSoftRealtimeOff(*conn);
    }
    uint32_t result = TavoCmd_CloseLink(*conn);
    // The device may answer the close by dropping the connection.
    if (result == Tavo_ConnReset)
        result = 0;
    // Whatever the link status says, every socket still open is closed: a
    // reset while streaming closed only the command socket.
    Tavo_CloseSocketField(conn->Link.UdpSocket);
    Tavo_CloseSocketField(conn->Link.Socket);
    Tavo_FreeHandle(handle);
    Tavo_ReleaseThreadLock(&conn->CommandLock);
    Discard(conn);
    return result;
}
