// Switching a connection between normal mode and soft-realtime mode.
#include "Tavo_cmd/stream.h"
#include "Tavo/connection_internal.h"
#include "Tavo_cmd/connection.h"
#include "exported.h"
#include "fifo.h"
#include "receiver.h"
#include "receiver_stop.h"
#include "tavolink.h"

namespace {

// Creates the FIFO, opens and announces the UDP socket and starts the
// receiver thread. On failure everything set up here is taken down again.
// A FIFO exists only while SoftRTActive is 1, so there is none yet.
uint32_t SetUpReceiver(Connection &conn)
{
    {
        TavoLockGuard guard(conn.FifoLock);
        if (uint32_t r = Tavo_CreateFIFO(&conn.Fifo, conn.FifoSize, conn.Layout.RawEntrySize))
            return r;
    }
    uint32_t address = 0;
    uint32_t port = 0;
    Tavo_CloseSocketField(conn.Link.UdpSocket);
    uint32_t r = Tavo_GetPeerAddress(conn.Link.Socket, &conn.DeviceAddress);
    if (r == 0)
        r = Tavo_OpenUDP(conn.Link.Socket, &conn.Link.UdpSocket, &address, &port);
    // Before the device learns the port, so that nothing of its stream is
    // among what the filter throws away.
    if (r == 0)
        conn.Link.UdpSenderFiltered = Tavo_FilterUDPSender(conn.Link.UdpSocket, conn.DeviceAddress);
    if (r == 0)
        r = TavoCmd_SetIPForSoftRT(conn, address, port);
    if (r == 0)
        r = Tavo_StartReceiver(conn);
    if (r != 0) {
        Tavo_CloseSocketField(conn.Link.UdpSocket);
        Tavo_DropFifo(conn);
        return r;
    }
    conn.SoftRTActive = 1;
    return 0;
}

uint32_t SwitchOn(Connection &conn)
{
    const bool requested = conn.MasterFlag == 0;
    if (requested)
        if (uint32_t r = TavoCmd_RequestMaster(conn))
            return r;
    const bool setUp = conn.SoftRTActive == 0;
    if (setUp) {
        if (uint32_t r = SetUpReceiver(conn)) {
            if (requested)
                TavoCmd_ReleaseMaster(conn);
            return r;
        }
    }
    // The connection keeps the master role while the device streams.
    const uint32_t r = TavoCmd_EnDisSoftRT(conn, 1);
    if (r != 0) {
        // A receiver that ran before this call goes on running.
        if (setUp) {
            Tavo_StopReceiver(conn);
            Tavo_CloseSocketField(conn.Link.UdpSocket);
        }
        if (requested)
            TavoCmd_ReleaseMaster(conn);
    }
    return r;
}

// Ends in normal mode whatever the device answers to the switch itself.
uint32_t SwitchOff(Connection &conn)
{
    const bool requested = conn.MasterFlag == 0;
    if (requested)
        if (uint32_t r = TavoCmd_RequestMaster(conn))
            return r;
    // The stop sequence destroys the FIFO; in normal mode there is none.
    if (conn.SoftRTActive)
        Tavo_StopReceiver(conn);
    const uint32_t r = TavoCmd_EnDisSoftRT(conn, 0);
    if (requested)
        TavoCmd_ReleaseMaster(conn);
    Tavo_CloseSocketField(conn.Link.UdpSocket);
    return r;
}

} // namespace

uint32_t TavoSelectMode(int32_t handle, uint32_t mode)
{
    if (mode > 1)
        return Tavo_ParamInvalid;
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return mode == 1 ? SwitchOn(c) : SwitchOff(c); });
}
