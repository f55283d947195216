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
    Tavo_FreeCondition(&conn->FifoFilled);
    Tavo_FreeThreadLock(&conn->FifoLock);
    Tavo_FreeThreadLock(&conn->CommandLock);
    Tavo_CloseSocketField(conn->Link.UdpSocket);
    Tavo_CloseSocketField(conn->Link.Socket);
    delete conn;
}

// A half-opened connection leaves nothing behind.
uint32_t TearDown(Connection *conn, int32_t *handle, uint32_t result)
{
    {
        TavoLockGuard guard(conn->CommandLock);
        conn->Closing = 1;
        conn->Closed = 1;
        Tavo_FreeHandle(conn->OwnHandle);
    }
    // A call that guessed the handle meanwhile has found the record.
    while (conn->Users.load(std::memory_order_acquire) > 0)
        Tavo_Sleep(1);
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
    // What the platform left on the new socket; from here on the link
    // holds the time-out and the exchanges read it there.
    if (const int32_t t = Tavo_GetSocketTimeout(conn->Link.Socket); t > 0)
        conn->Link.Timeout = t;
    Tavo_InitThreadLock(&conn->CommandLock);
    // The real-time receiver waits for FifoLock while a reader holds it.
    Tavo_InitInheritingLock(&conn->FifoLock);
    Tavo_InitCondition(&conn->FifoFilled);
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

// The calls that found the record before its handle was freed leave it
// soon: those waiting for CommandLock see Closed at once, a FIFO read within
// a millisecond, the others do not wait at all. Without such calls (the
// close's own use is the only one) nothing waits.
void WaitForOtherCalls(const Connection &conn)
{
    while (conn.Users.load(std::memory_order_acquire) > 1)
        Tavo_Sleep(1);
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
    ConnectionUse use;
    if (uint32_t r = Tavo_UseConnection(handle, use))
        return r;
    Connection *conn = use.Get();
    Tavo_AcquireThreadLock(&conn->CommandLock);
    // Another close came first: the record is its to free.
    if (conn->Closing) {
        Tavo_ReleaseThreadLock(&conn->CommandLock);
        return Tavo_InvalidHandle;
    }
    conn->Closing = 1;
    // The receiver stop lets go of CommandLock while it joins the thread, so
    // that a running data callback's commands can finish.
    const bool streaming = conn->SoftRTActive != 0;
    if (streaming)
        Tavo_StopReceiver(*conn);
    // From here on, calls that take CommandLock after this one answer
    // Tavo_InvalidHandle, and FIFO reads stop waiting.
    conn->Closed = 1;
    {
        TavoLockGuard guard(conn->FifoLock);
        Tavo_SignalCondition(&conn->FifoFilled);
    }
    if (streaming)
        SwitchSoftRealtimeOff(*conn);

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
    WaitForOtherCalls(*conn);
    use.Abandon();
    Discard(conn);
    return result;
}
