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

    explicit ReplyWait(const TcpLink &link)
    {
        Tavo_GetStartTime(&Start);
        Limit = link.Timeout;
        Fresh = Limit > 0;
        if (Limit <= 0)
            Limit = Tavo_DefaultSocketTimeout;
    }
    int32_t Left() const { return Limit - Tavo_TimeElapsed(&Start); }
};

// Moves up to `room` of the bytes kept from an earlier receive to `into`.
int32_t TakeKept(TcpLink *link, uint8_t *into, int32_t room)
{
    const int32_t n = link->KeptBytes < room ? link->KeptBytes : room;
    if (n == 0)
        return 0;
    std::memcpy(into, link->Kept, static_cast<size_t>(n));
    link->KeptBytes -= n;
    if (link->KeptBytes > 0)
        std::memmove(link->Kept, link->Kept + n, static_cast<size_t>(link->KeptBytes));
    return n;
}

// One receive of up to `room` bytes from the socket within the wait. A
// receive that delivers nothing means the device closed the stream: the
// exchange ends at once with Tavo_ConnReset instead of waiting again on a
// stream that will never deliver.
uint32_t ReceiveSome(TcpLink *link, uint8_t *into, int32_t room, ReplyWait &wait, int32_t *got)
{
    *got = 0;
    const int32_t left = wait.Left();
    if (left <= 0)
        return Tavo_ConnTimeout;
    int32_t n = room;
    const bool fresh = wait.Fresh;
    wait.Fresh = false;
    if (uint32_t r = fresh ? Tavo_ReceiveSocket(link->Socket, into, &n)
                           : Tavo_ReceiveSocketWithin(link->Socket, into, &n, left))
        return r;
    if (n == 0)
        return Tavo_ConnReset;
    *got = n;
    return 0;
}

// Reads exactly `length` bytes of the stream (kept bytes first) within the
// wait; `got` counts the bytes that arrived, also when it fails.
uint32_t ReceiveAll(TcpLink *link, uint8_t *into, int32_t length, ReplyWait &wait, int32_t *got)
{
    *got = TakeKept(link, into, length);
    while (*got < length) {
        int32_t n = 0;
        const uint32_t r = ReceiveSome(link, into + *got, length - *got, wait, &n);
        *got += n;
        if (r != 0)
            return r;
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
        const uint32_t r =
            ReceiveAll(link, link->PendingHeader + had, Tavo_HeaderSize - had, wait, &got);
        link->PendingHeaderBytes = had + got;
        if (r != 0)
            return r;
        link->PendingHeaderBytes = 0;
        const uint32_t length = GetFrameHeader(link->PendingHeader).Length;
        if (!IsFrameLength(length)) {
            link->OutOfStep = true;
            return Tavo_InvalidResponse;
        }
        link->PendingPayload = static_cast<int32_t>(length) - Tavo_HeaderSize;
    }
    while (link->PendingPayload > 0) {
        const int32_t want =
            link->PendingPayload < Tavo_FrameSize ? link->PendingPayload : Tavo_FrameSize;
        int32_t got = 0;
        const uint32_t r = ReceiveAll(link, scratch, want, wait, &got);
        link->PendingPayload -= got;
        if (r != 0)
            return r;
    }
    return 0;
}

// Reads one whole frame into `frame` (a frame's room). The bytes kept from
// the last receive come first; each receive then asks for as much as the
// room takes, so a frame that arrived in one segment is read in one call.
// Bytes beyond the frame are kept for the next read. A frame that the wait
// cuts off is remembered as cut, for the next exchange to skip.
uint32_t ReceiveFrame(TcpLink *link, uint8_t *frame, ReplyWait &wait, uint32_t *frameLength)
{
    int32_t have = TakeKept(link, frame, Tavo_FrameSize);
    for (;;) {
        if (have >= Tavo_HeaderSize) {
            const uint32_t length = GetFrameHeader(frame).Length;
            // A length that cannot be a frame leaves the stream out of
            // step: the link is unusable from here on.
            if (!IsFrameLength(length)) {
                link->OutOfStep = true;
                return Tavo_InvalidResponse;
            }
            const auto whole = static_cast<int32_t>(length);
            if (have >= whole) {
                link->KeptBytes = have - whole;
                std::memcpy(link->Kept, frame + whole, static_cast<size_t>(link->KeptBytes));
                *frameLength = length;
                return 0;
            }
        }
        int32_t got = 0;
        if (uint32_t r = ReceiveSome(link, frame + have, Tavo_FrameSize - have, wait, &got)) {
            if (have < Tavo_HeaderSize) {
                std::memcpy(link->PendingHeader, frame, static_cast<size_t>(have));
                link->PendingHeaderBytes = have;
            } else {
                link->PendingPayload = static_cast<int32_t>(GetFrameHeader(frame).Length) - have;
            }
            return r;
        }
        have += got;
    }
}

uint32_t ReceiveReply(TcpLink *link, int32_t counter, CommandBuffer *buffer, int32_t *payloadLength)
{
    if (link->Socket == Tavo_NoSocket)
        return Fail(link, Tavo_ReceiveError);
    if (link->OutOfStep)
        return Fail(link, Tavo_InvalidResponse);
    ReplyWait wait(*link);
    if (uint32_t r = FinishCutFrame(link, buffer->Response, wait))
        return Fail(link, r);
    const uint32_t expected = Commands[buffer->CommandIndex].Code | Tavo_ReplyBit;
    for (;;) {
        uint32_t length = 0;
        if (uint32_t r = ReceiveFrame(link, buffer->Response, wait, &length))
            return Fail(link, r);
        const FrameHeader header = GetFrameHeader(buffer->Response);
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
            *payloadLength = static_cast<int32_t>(length) - Tavo_HeaderSize;
        link->LinkStatus = LinkStatus_Ok;
        return 0;
    }
}

} // namespace

const CommandInterface *Tavo_GetTCPCommandInterface()
{
    return &TCP_Interface;
}

uint32_t TCP_SetTimeout(TcpLink *link, int32_t timeoutMs)
{
    if (link->Socket == Tavo_NoSocket || Tavo_SetSocketTimeout(link->Socket, timeoutMs) != 0)
        return 1;
    link->Timeout = timeoutMs;
    return 0;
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
