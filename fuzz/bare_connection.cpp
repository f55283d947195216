/*
 * Builds a library connection by hand, without opening a device, and plays prepared reply bytes to
 * it over a local socket pair. TheConnection creates the one object all inputs share. For each
 * input, ResetLinkState and AttachStream come before the library calls, and DetachStream comes
 * after them with the descriptor AttachStream returned. A failed set-up step aborts the process.
 */
#include "bare_connection.h"

#include "cmdtcp.h"
#include "datafields.h"
#include "handles.h"
#include "tavolink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tavofuzz {

namespace {

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "fuzz set-up failed: %s\n", what);
    std::abort();
}

BareConnection Make()
{
    BareConnection bare{};
    auto *conn = new Connection();
    // Points into the same object, so a Connection must stay where it was allocated.
    conn->LinkState = &conn->Link;
    conn->Interface = Tavo_GetTCPCommandInterface();
    conn->FifoSize = Tavo_DefaultFifoSize;
    Tavo_InitThreadLock(&conn->CommandLock);
    Tavo_InitThreadLock(&conn->FifoLock);
    Tavo_InitDataFields(conn);
    Tavo_CalculateOffsets(conn);
    if (Tavo_ReserveHandle(&bare.Handle, conn) != 0)
        Fail("handle");
    conn->OwnHandle = bare.Handle;
    for (int32_t i = 0; i < Tavo_AxisCount; ++i)
        conn->Axes[i] = {bare.Handle, i};
    // The first half of the entries gets 0 as last member, the second half 1; the port number
    // restarts at 0 in between.
    for (int32_t i = 0; i < 2 * Tavo_PortCount; ++i)
        conn->Ports[i] = {bare.Handle, i % Tavo_PortCount, i >= Tavo_PortCount ? 1 : 0};
    uint32_t made = 0;
    uint32_t outputsMade = 0;
    if (TavoGetAxis(bare.Handle, bare.Axes, 3, &made) != 0 || made != 3)
        Fail("axis handles");
    if (TavoGetIO(bare.Handle, bare.Ports, 4, &made, bare.Ports + 4, 4, &outputsMade) != 0)
        Fail("port handles");
    bare.Conn = conn;
    return bare;
}

} // namespace

BareConnection &TheConnection()
{
    static BareConnection bare = Make();
    return bare;
}

void ResetLinkState(BareConnection &bare)
{
    // Each input starts from the same values, so its outcome does not hang on the inputs before
    // it.
    bare.Conn->Counter = 0;
    bare.Conn->MasterFlag = 0;
    bare.Conn->Link.LinkStatus = LinkStatus_Ok;
    // A frame cut off on the last input's stream is not continued on this one.
    bare.Conn->Link.PendingHeaderBytes = 0;
    bare.Conn->Link.PendingPayload = 0;
    bare.Conn->Link.KeptBytes = 0;
    bare.Conn->Link.OutOfStep = false;
}

int AttachStream(BareConnection &bare, const uint8_t *reply, size_t size)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        Fail("socketpair");
    // Room for the largest input and every request the library may send.
    const int room = 1 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    // Nobody reads yet, so the whole reply must fit the socket buffers or this blocking send would
    // wait forever. A send may take only part of the bytes.
    while (size > 0) {
        const ssize_t n = ::send(fds[1], reply, size, MSG_NOSIGNAL);
        if (n <= 0)
            Fail("writing the reply");
        reply += n;
        size -= static_cast<size_t>(n);
    }
    ::shutdown(fds[1], SHUT_WR);
    bare.Conn->Link.Socket = fds[0];
    // Nothing should ever wait; should it, the time-out ends the input.
    TCP_SetTimeout(&bare.Conn->Link, 1000);
    // Still open for reading, so requests sent by the library find a peer. The caller hands it to
    // DetachStream.
    return fds[1];
}

void DetachStream(BareConnection &bare, int deviceEnd)
{
    // Closing a number twice could hit a descriptor opened since.
    if (bare.Conn->Link.Socket != Tavo_NoSocket)
        ::close(bare.Conn->Link.Socket);
    bare.Conn->Link.Socket = Tavo_NoSocket;
    ::close(deviceEnd);
}

} // namespace tavofuzz
