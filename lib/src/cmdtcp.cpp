// The TCP command transport: one request frame out, frames in until the one
// carrying the request's counter arrives.
#include "cmdtcp.h"

#include "command_table.h"

#include <cstddef>

namespace {

const CommandInterface TCP_Interface = {
    TCP_InitializeCommand, TCP_FreeCommand,    TCP_SetParameter,
    TCP_GetParameter,      TCP_ExecuteCommand, TCP_ExecuteCommand_1,
};

// Receives exactly `length` bytes. A receive that delivers nothing means the
// device closed the stream: the exchange ends at once with Tavo_ConnReset
// instead of waiting again on a stream that will never deliver.
uint32_t ReceiveAll(TavoSocket socket, uint8_t *into, int32_t length)
{
    while (length > 0) {
        int32_t got = length;
        if (uint32_t r = Tavo_ReceiveSocket(socket, into, &got))
            return r;
        if (got == 0)
            return Tavo_ConnReset;
        into += got;
        length -= got;
    }
    return 0;
}

uint32_t Fail(TcpLink *link, uint32_t result)
{
    SetStatus(link, result);
    return result;
}

uint32_t ReceiveReply(TcpLink *link, int32_t counter, CommandBuffer *buffer, int32_t *payloadLength)
{
    if (link->Socket == Tavo_NoSocket)
        return Fail(link, Tavo_ReceiveError);
    const uint32_t expected = Commands[buffer->CommandIndex].Code | Tavo_ReplyBit;
    for (;;) {
        if (uint32_t r = ReceiveAll(link->Socket, buffer->Response, Tavo_HeaderSize))
            return Fail(link, r);
        const FrameHeader header = GetFrameHeader(buffer->Response);
        const uint32_t length = header.Length;
        // A length that cannot be a frame leaves the stream out of step: the
        // link is unusable from here on.
        if (length < static_cast<uint32_t>(Tavo_HeaderSize) ||
            length > static_cast<uint32_t>(Tavo_FrameSize))
            return Fail(link, Tavo_InvalidResponse);
        const auto payload = static_cast<int32_t>(length) - Tavo_HeaderSize;
        if (uint32_t r = ReceiveAll(link->Socket, buffer->Response + Tavo_HeaderSize, payload))
            return Fail(link, r);
        // A late reply to an earlier request that timed out: pass it over.
        if (header.Counter != static_cast<uint32_t>(counter))
            continue;
        if (header.Code == Tavo_DeviceNotSupported)
            return Tavo_FuncNotSupp;
        if (header.Code == Tavo_DeviceRefused)
            return Tavo_AccNotAllowed;
        if (header.Code != expected)
            return Tavo_InvalidResponse;
        buffer->ResponseLength = static_cast<int32_t>(length);
        if (payloadLength != nullptr)
            *payloadLength = payload;
        link->LinkStatus = LinkStatus_Ok;
        return 0;
    }
}

} // namespace

const CommandInterface *Tavo_GetTCPCommandInterface()
{
    return &TCP_Interface;
}

void SetStatus(TcpLink *link, uint32_t result)
{
    switch (result) {
    case Tavo_ConnReset:
        link->LinkStatus = LinkStatus_PeerReset;
        break;
    case Tavo_ConnTimeout:
        link->LinkStatus = LinkStatus_Timeout;
        break;
    default:
        link->LinkStatus = LinkStatus_Error;
        break;
    }
}

uint32_t TCP_ExecuteCommand(TcpLink *link, int32_t counter, CommandBuffer *buffer,
                            int32_t *payloadLength)
{
    if (payloadLength != nullptr)
        *payloadLength = 0;
    SetU32(buffer->Request + offsetof(FrameHeader, Length),
           static_cast<uint32_t>(buffer->RequestLength));
    SetU32(buffer->Request + offsetof(FrameHeader, Counter), static_cast<uint32_t>(counter));
    // After a device reset the socket is gone: nothing is sent.
    if (link->Socket == Tavo_NoSocket)
        return Fail(link, Tavo_SendError);
    if (uint32_t r = Tavo_SendSocket(link->Socket, buffer->Request, buffer->RequestLength))
        return Fail(link, r);
    if (Commands[buffer->CommandIndex].ReplyCount < 0)
        return 0;
    return ReceiveReply(link, counter, buffer, payloadLength);
}

uint32_t TCP_ExecuteCommand_1(TcpLink *link, int32_t counter, CommandBuffer *buffer,
                              int32_t *payloadLength)
{
    if (payloadLength != nullptr)
        *payloadLength = 0;
    // A command without an answer has no further package either.
    if (Commands[buffer->CommandIndex].ReplyCount < 0)
        return 0;
    return ReceiveReply(link, counter, buffer, payloadLength);
}
