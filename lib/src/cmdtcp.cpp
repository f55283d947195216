// The TCP command transport: one request frame out, frames in until the one
// carrying the request's counter arrives.
#include "cmdtcp.h"

#include "command_table.h"

#include <cstddef>
#include <cstring>

namespace {

const CommandInterface TCP_Interface = {
    TCP_InitializeCommand, TCP_FreeCommand,    TCP_SetParameter,
    TCP_GetParameter,      TCP_ExecuteCommand, TCP_ExecuteCommand_1,
};

// The wait for one reply: it ends at the connection's time-out counted from
// its start, however many frames or bytes arrive meanwhile, so that a device
// that goes on sending frames with other counters, or trickles the bytes of
// one, cannot hold the call.
struct ReplyWait {
    TavoTimeStamp Start;
    int32_t Limit;
    // Until the first receive of the wait, the socket's own time-out is
    // the time left: that receive blocks plainly (one call, as the reply
    // to a request is usually not there yet); later ones wait at most the
    // time left.
    bool Fresh;

    explicit ReplyWait(TavoSocket socket)
    {
        Tavo_GetStartTime(&Start);
        Limit = Tavo_GetSocketTimeout(socket);
        Fresh = Limit > 0;
        if (Limit <= 0)
            Limit = Tavo_DefaultSocketTimeout;
    }
    int32_t Left() const { return Limit - Tavo_TimeElapsed(&Start); }
};

// Receives exactly `length` bytes within the wait; `got` counts the bytes
// that arrived, also when it fails. A receive that delivers nothing means the
// device closed the stream: the exchange ends at once with Tavo_ConnReset
// instead of waiting again on a stream that will never deliver.
uint32_t ReceiveAll(TavoSocket socket, uint8_t *into, int32_t length, ReplyWait &wait,
                    int32_t *got)
{
    *got = 0;
    while (*got < length) {
        const int32_t left = wait.Left();
        if (left <= 0)
            return Tavo_ConnTimeout;
        int32_t n = length - *got;
        const bool fresh = wait.Fresh;
        wait.Fresh = false;
        if (uint32_t r = fresh ? Tavo_ReceiveSocket(socket, into + *got, &n)
                               : Tavo_ReceiveSocketWithin(socket, into + *got, &n, left))
            return r;
        if (n == 0)
            return Tavo_ConnReset;
        *got += n;
    }
    return 0;
}

uint32_t Fail(TcpLink *link, uint32_t result)
{
    SetStatus(link, result);
    return result;
}

bool IsFrameLength(uint32_t length)
{
    return length >= static_cast<uint32_t>(Tavo_HeaderSize) &&
           length <= static_cast<uint32_t>(Tavo_FrameSize);
}

// Reads the rest of a frame that an earlier wait left unfinished, into
// `scratch` (a frame's room), so that the stream is at a frame's start again.
uint32_t FinishCutFrame(TcpLink *link, uint8_t *scratch, ReplyWait &wait)
{
    if (link->PendingHeaderBytes > 0) {
        const int32_t had = link->PendingHeaderBytes;
        int32_t got = 0;
        const uint32_t r = ReceiveAll(link->Socket, link->PendingHeader + had,
                                      Tavo_HeaderSize - had, wait, &got);
        link->PendingHeaderBytes = had + got;
        if (r != 0)
            return r;
        link->PendingHeaderBytes = 0;
        const uint32_t length = GetFrameHeader(link->PendingHeader).Length;
        if (!IsFrameLength(length))
            return Tavo_InvalidResponse;
        link->PendingPayload = static_cast<int32_t>(length) - Tavo_HeaderSize;
    }
    while (link->PendingPayload > 0) {
        const int32_t want =
            link->PendingPayload < Tavo_FrameSize ? link->PendingPayload : Tavo_FrameSize;
        int32_t got = 0;
        const uint32_t r = ReceiveAll(link->Socket, scratch, want, wait, &got);
        link->PendingPayload -= got;
        if (r != 0)
            return r;
    }
    return 0;
}

uint32_t ReceiveReply(TcpLink *link, int32_t counter, CommandBuffer *buffer, int32_t *payloadLength)
{
    if (link->Socket == Tavo_NoSocket)
        return Fail(link, Tavo_ReceiveError);
    ReplyWait wait(link->Socket);
    if (uint32_t r = FinishCutFrame(link, buffer->Response, wait))
        return Fail(link, r);
    const uint32_t expected = Commands[buffer->CommandIndex].Code | Tavo_ReplyBit;
    for (;;) {
        int32_t got = 0;
        if (uint32_t r = ReceiveAll(link->Socket, buffer->Response, Tavo_HeaderSize, wait, &got)) {
            std::memcpy(link->PendingHeader, buffer->Response, static_cast<size_t>(got));
            link->PendingHeaderBytes = got;
            return Fail(link, r);
        }
        const FrameHeader header = GetFrameHeader(buffer->Response);
        const uint32_t length = header.Length;
        // A length that cannot be a frame leaves the stream out of step: the
        // link is unusable from here on.
        if (!IsFrameLength(length))
            return Fail(link, Tavo_InvalidResponse);
        const auto payload = static_cast<int32_t>(length) - Tavo_HeaderSize;
        if (uint32_t r = ReceiveAll(link->Socket, buffer->Response + Tavo_HeaderSize, payload, wait,
                                    &got)) {
            link->PendingPayload = payload - got;
            return Fail(link, r);
        }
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
