/*
 * Sends key and mode codes to the device, returning its Status, and fetches the LCD record into a
 * buffer of limited size.
 */
#include "Tavo_cmd/frontpanel.h"

#include "Tavo_cmd/channel.h"

uint32_t TavoCmd_TavoKeyCmd(Connection &conn, uint32_t key)
{
    CommandFor<Cmd_TavoKeyCmd> cmd(conn);
    cmd.Set<"key">(key);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_TavoModeCmd(Connection &conn, uint32_t code)
{
    CommandFor<Cmd_TavoModeCmd> cmd(conn);
    cmd.Set<"cmd">(code);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_Get_LCD_Data(Connection &conn, uint8_t *buffer, uint32_t capacity,
                              int32_t *replyLength)
{
    CommandFor<Cmd_Get_LCD_Data> cmd(conn);
    if (cmd.Buffer() == nullptr)
        return cmd.Execute(); // no buffer: replyLength stays as it was
    int32_t length = 0;
    // The length is handed over before the result is checked, so the caller receives it on failure
    // too.
    const uint32_t r = cmd.Execute(&length);
    *replyLength = length;
    if (r != 0)
        return r;
    const auto n = static_cast<uint32_t>(length);
    // With 32 bytes received and capacity 10, ten are copied and buffer[9] becomes zero;
    // *replyLength stays 32, which reveals the cut.
    const uint32_t copied = n < capacity ? n : capacity;
    if (copied > 0)
        if (uint32_t g = cmd.GetBytes<"LCD_Data">(buffer, static_cast<int32_t>(copied)))
            return g;
    // A cut record still ends inside the caller's buffer.
    if (n > capacity && capacity > 0)
        buffer[capacity - 1] = 0;
    return 0;
}
