/*
 * Runs one device command through the function table of a connection. A Command gets its buffer on
 * construction, takes parameters through Set and SetBytes, is executed, and is then read with the
 * Get methods; its destructor gives the buffer back. The first failure up to and including
 * execution is kept in error_ and turns the later steps into no-ops, so calls can be chained and
 * checked once. The CmdIF_ functions beneath refuse a connection that is null or has no function
 * table.
 */
#include "commands.h"

#include "cmdtcp.h"

namespace {

bool Ready(const Connection *conn)
{
    return conn != nullptr && conn->Interface != nullptr;
}

uint32_t Execute(Connection *conn, CommandBuffer *buffer, int32_t *payloadLength, bool send)
{
    if (!Ready(conn))
        return Tavo_NotInitialized;
    // Every execute call takes the next counter, whatever its outcome. The
    // device's counter field is an unsigned 32-bit word, so the count runs on
    // past 2^31 - 1 instead of overflowing the signed field.
    const int32_t counter = conn->Counter;
    // Moves on before the call, which still gets the old value: with Counter at 7 the call uses 7
    // and leaves 8. A connection refused above uses up no number.
    conn->Counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    const auto op = send ? conn->Interface->ExecuteCommand : conn->Interface->ExecuteCommand_1;
    return op(conn->LinkState, counter, buffer, payloadLength);
}

} // namespace

uint32_t CmdIF_InitializeCommand(Connection *conn, int32_t commandIndex, CommandBuffer **buffer)
{
    // Clearing the buffer here keeps ~Command from freeing something it never got.
    if (!Ready(conn)) {
        *buffer = nullptr;
        return Tavo_NotInitialized;
    }
    return conn->Interface->InitializeCommand(commandIndex, buffer);
}

uint32_t CmdIF_FreeCommand(Connection *conn, CommandBuffer *buffer)
{
    return Ready(conn) ? conn->Interface->FreeCommand(buffer) : Tavo_NotInitialized;
}

uint32_t CmdIF_SetParameter(Connection *conn, CommandBuffer *buffer, int32_t index,
                            const void *value, int32_t length)
{
    return Ready(conn) ? conn->Interface->SetParameter(buffer, index, value, length)
                       : Tavo_NotInitialized;
}

uint32_t CmdIF_GetParameter(Connection *conn, CommandBuffer *buffer, int32_t index,
                            void *destination, int32_t length, int32_t extraOffset)
{
    return Ready(conn)
               ? conn->Interface->GetParameter(buffer, index, destination, length, extraOffset)
               : Tavo_NotInitialized;
}

uint32_t CmdIF_ExecuteCommand(Connection *conn, CommandBuffer *buffer, int32_t *payloadLength)
{
    return Execute(conn, buffer, payloadLength, true);
}

uint32_t CmdIF_ExecuteCommand_1(Connection *conn, CommandBuffer *buffer, int32_t *payloadLength)
{
    return Execute(conn, buffer, payloadLength, false);
}

Command::Command(Connection &conn, CommandIndex index) : conn_(conn)
{
    error_ = CmdIF_InitializeCommand(&conn_, index, &buffer_);
}

Command::~Command()
{
    // Tests the pointer and not error_, so the buffer is also returned after a failed Set or
    // Execute.
    if (buffer_ != nullptr)
        CmdIF_FreeCommand(&conn_, buffer_);
}

Command &Command::Set(int32_t index, uint32_t value)
{
    if (error_ == 0)
        error_ = CmdIF_SetParameter(&conn_, buffer_, index, &value, sizeof value);
    return *this;
}

Command &Command::SetBytes(int32_t index, const void *data, int32_t length)
{
    if (error_ == 0)
        error_ = CmdIF_SetParameter(&conn_, buffer_, index, data, length);
    return *this;
}

uint32_t Command::Execute(int32_t *payloadLength)
{
    // Zeroed first, so a caller sees length 0 and no stale value when an earlier error skips the
    // call.
    if (payloadLength != nullptr)
        *payloadLength = 0;
    if (error_ == 0)
        error_ = CmdIF_ExecuteCommand(&conn_, buffer_, payloadLength);
    return error_;
}

uint32_t Command::ExecuteNext(int32_t *payloadLength)
{
    if (payloadLength != nullptr)
        *payloadLength = 0;
    if (error_ == 0)
        error_ = CmdIF_ExecuteCommand_1(&conn_, buffer_, payloadLength);
    return error_;
}

uint32_t Command::Get(int32_t index, uint32_t *value, int32_t extraOffset)
{
    if (error_ != 0)
        return error_;
    // A failure here is returned but not stored, so other parameters can still be read afterwards.
    return CmdIF_GetParameter(&conn_, buffer_, index, value, sizeof *value, extraOffset);
}

uint32_t Command::Get(int32_t index, int64_t *value, int32_t extraOffset)
{
    if (error_ != 0)
        return error_;
    return CmdIF_GetParameter(&conn_, buffer_, index, value, sizeof *value, extraOffset);
}

uint32_t Command::GetBytes(int32_t index, void *destination, int32_t length, int32_t extraOffset)
{
    if (error_ != 0)
        return error_;
    return CmdIF_GetParameter(&conn_, buffer_, index, destination, length, extraOffset);
}
