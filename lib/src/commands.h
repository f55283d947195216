// The command interface: what command wrappers use to build, execute and
// read one command exchange, whatever the transport behind the connection.
#pragma once

#include "command_table.h"
#include "connection_record.h"

#include <cstdint>

uint32_t CmdIF_InitializeCommand(Connection *conn, int32_t commandIndex, CommandBuffer **buffer);
uint32_t CmdIF_FreeCommand(Connection *conn, CommandBuffer *buffer);
uint32_t CmdIF_SetParameter(Connection *conn, CommandBuffer *buffer, int32_t index,
                            const void *value, int32_t length);
uint32_t CmdIF_GetParameter(Connection *conn, CommandBuffer *buffer, int32_t index,
                            void *destination, int32_t length, int32_t extraOffset);
uint32_t CmdIF_ExecuteCommand(Connection *conn, CommandBuffer *buffer, int32_t *payloadLength);
uint32_t CmdIF_ExecuteCommand_1(Connection *conn, CommandBuffer *buffer, int32_t *payloadLength);

// One command exchange. The buffer is freed on every path; the first failure
// sticks. Wrappers use it through CommandFor (command_params.h), which names
// the parameters as the command's row does; the numbered forms here are the
// machinery below it.
class Command {
public:
    Command(Connection &conn, CommandIndex index);
    ~Command();
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;

    // Request parameters. A failure is kept and returned by Execute.
    Command &Set(int32_t index, uint32_t value);
    Command &SetBytes(int32_t index, const void *data, int32_t length);

    // Sends the request and receives its reply; returns the first failure
    // of this command so far.
    uint32_t Execute(int32_t *payloadLength = nullptr);
    // Receives the next package of a packaged answer (nothing is sent).
    uint32_t ExecuteNext(int32_t *payloadLength = nullptr);

    // Reply parameters.
    uint32_t Get(int32_t index, uint32_t *value, int32_t extraOffset = 0);
    uint32_t Get(int32_t index, int64_t *value, int32_t extraOffset = 0);
    uint32_t GetBytes(int32_t index, void *destination, int32_t length, int32_t extraOffset = 0);

    CommandBuffer *Buffer() { return buffer_; }

private:
    Connection &conn_;
    CommandBuffer *buffer_ = nullptr;
    uint32_t error_ = 0;
};
