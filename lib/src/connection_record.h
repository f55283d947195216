// The per-connection record behind a connection handle, and the axis and
// port records behind its child handles.
#pragma once

#include "datafields.h"
#include "fifo.h"
#include "platform.h"
#include "tavolink.h"

#include <atomic>
#include <cstdint>

struct CommandBuffer;

// Values of TcpLink::LinkStatus.
enum LinkStatusValue : int32_t {
    LinkStatus_Ok = 0,
    LinkStatus_Reset = 1,     // closed by TavoReset
    LinkStatus_Timeout = 2,   // the last send or receive timed out
    LinkStatus_PeerReset = 3, // the device reset the connection
    LinkStatus_Error = 4,     // any other transport error
};

struct TcpLink {
    TavoSocket Socket = Tavo_NoSocket;
    TavoSocket UdpSocket = Tavo_NoSocket;
    // The system keeps datagrams of other senders off UdpSocket
    // (Tavo_FilterUDPSender), so the receiver need not ask for senders.
    bool UdpSenderFiltered = false;
    // Written by the exchanges under CommandLock, read without a lock by
    // TavoGetConnectionStatus.
    std::atomic<int32_t> LinkStatus{LinkStatus_Ok};
    // The connection's time-out in ms, which is also the socket's receive
    // time-out (both set by TCP_SetTimeout): an exchange reads it here
    // instead of asking the socket.
    int32_t Timeout = Tavo_DefaultSocketTimeout;
    // A frame that a time-out cut off: the header bytes that had arrived
    // (while fewer than 12) and the payload bytes still to come. The next
    // exchange reads past them before it looks for its reply.
    uint8_t PendingHeader[12] = {};
    int32_t PendingHeaderBytes = 0;
    int32_t PendingPayload = 0;
    // Bytes that one receive brought beyond the frame it completed: the
    // start of the next frame(s), read before the socket by the next frame
    // read. Room for one frame (1600 bytes).
    uint8_t Kept[1600] = {};
    int32_t KeptBytes = 0;
    // A frame's Length could not be one: where the next frame starts is
    // unknown, so every later reply fails with Tavo_InvalidResponse.
    bool OutOfStep = false;
};

// The operations of a command transport; TCP is the only one.
struct CommandInterface {
    uint32_t (*InitializeCommand)(int32_t commandIndex, CommandBuffer **buffer);
    uint32_t (*FreeCommand)(CommandBuffer *buffer);
    uint32_t (*SetParameter)(CommandBuffer *buffer, int32_t index, const void *value,
                             int32_t length);
    uint32_t (*GetParameter)(CommandBuffer *buffer, int32_t index, void *destination,
                             int32_t length, int32_t extraOffset);
    uint32_t (*ExecuteCommand)(TcpLink *link, int32_t counter, CommandBuffer *buffer,
                               int32_t *payloadLength);
    uint32_t (*ExecuteCommand_1)(TcpLink *link, int32_t counter, CommandBuffer *buffer,
                                 int32_t *payloadLength);
};

struct AxisRef {
    int32_t ParentHandle;
    int32_t Index; // 0..2
};

struct PortRef {
    int32_t ParentHandle;
    int32_t Index;  // 0..3
    int32_t Output; // 0 input, 1 output
};

inline constexpr int32_t Tavo_AxisCount = 3;
inline constexpr int32_t Tavo_PortCount = 4;
inline constexpr int32_t Tavo_DefaultFifoSize = 262144;

struct Connection {
    // The calls inside the record (held through the handle table); the
    // record is freed only once the last of them has left (exported.h).
    // Closing: a TavoClose has begun (any other close is refused); Closed:
    // it has stopped the receiver, and calls are refused from then on.
    std::atomic<int32_t> Users{0};
    std::atomic<int32_t> Closing{0};
    std::atomic<int32_t> Closed{0};
    int32_t OwnHandle;
    const CommandInterface *Interface;
    TcpLink Link;
    TcpLink *LinkState;
    int32_t ReservedWord;
    TavoLock CommandLock;
    int32_t Counter;
    int32_t MasterFlag;
    TavoLock FifoLock;
    // Signalled when the receiver has stored entries while FifoWaiters
    // readers wait for them (counted under FifoLock), and when the
    // connection closes.
    TavoCondition FifoFilled;
    int32_t FifoWaiters;
    // Readers about to take FifoLock for a read: the receiver lets them in
    // between two batches instead of at the end of its pass.
    std::atomic<int32_t> FifoReadersWanting{0};
    TavoThread Thread;
    int32_t FifoSize;
    std::atomic<int32_t> SoftRTActive;
    std::atomic<int32_t> StopRequest;
    TavoDataCallback DataCallback;
    void *CallbackContext;
    int32_t CallbackThreshold;
    int32_t UdpMaxBytes;
    ElementFifo Fifo;
    DataFieldLayout Layout;
    AxisRef Axes[Tavo_AxisCount];
    PortRef Ports[2 * Tavo_PortCount];
    // The receiver thread's wake-up signal (open while the thread runs) and
    // the address its datagrams must come from (receiver.h).
    TavoWakeEvent ReceiverWake;
    uint32_t DeviceAddress;
};
