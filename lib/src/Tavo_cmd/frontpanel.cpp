#include "Tavo_cmd/frontpanel.h"

#include "Tavo_cmd/channel.h"

uint32_t TavoCmd_TavoKeyCmd(Connection &conn, uint32_t key)
{
    Command cmd(conn, Cmd_TavoKeyCmd);
    cmd.Set(0, key);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_TavoModeCmd(Connection &conn, uint32_t code)
{
    Command cmd(conn, Cmd_TavoModeCmd);
    cmd.Set(0, code);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_Get_LCD_Data(Connection &conn, uint8_t *buffer, uint32_t capacity,
                              int32_t *replyLength)
{
    Command cmd(conn, Cmd_Get_LCD_Data);
    if (cmd.Buffer() == nullptr)
        return cmd.Execute(); // no buffer: replyLength stays as it was
    int32_t length = 0;
    const uint32_t r = cmd.Execute(&length);
    *replyLength = length;
    if (r != 0)
        return r;
    const auto n = static_cast<uint32_t>(length);
    const uint32_t copied = n < capacity ? n : capacity;
    if (copied > 0)
        if (uint32_t g = cmd.GetBytes(0, buffer, static_cast<int32_t>(copied)))
            return g;
    // A cut record still ends inside the caller's buffer.
    if (n > capacity && capacity > 0)
        buffer[capacity - 1] = 0;
    return 0;
}
