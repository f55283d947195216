#include "Tavo_cmd/io.h"

#include "Tavo_cmd/channel.h"

namespace {

// Executes a command whose reply is `count` one-byte masks (parameters
// 0..count-1, read in that order while nothing failed) and extracts the
// bit of `index` from each.
uint32_t ReadMaskBits(Command &cmd, int32_t index, int32_t count, int32_t *bits)
{
    if (uint32_t r = cmd.Execute())
        return r;
    for (int32_t k = 0; k < count; ++k) {
        uint32_t mask = 0;
        if (uint32_t r = cmd.Get(k, &mask))
            return r;
        bits[k] = Tavo_ChannelBit(mask, index);
    }
    return 0;
}

// Where a level reply keeps the mask of each property.
struct LevelLayout {
    int32_t Mode;
    int32_t Level;
    int32_t Third;
};

// Input reply: byte 0 mode, byte 1 level, byte 2 termination.
constexpr LevelLayout InputLayout{0, 1, 2};
// Output reply: byte 0 enable, byte 1 mode, byte 2 level.
constexpr LevelLayout OutputLayout{1, 2, 0};

uint32_t ReadLevel(Connection &conn, CommandIndex index, const LevelLayout &layout, int32_t port,
                   int32_t *mode, int32_t *level, int32_t *third)
{
    Command cmd(conn, index);
    cmd.Set(0, 0); // Reserved
    int32_t bits[3] = {};
    if (uint32_t r = ReadMaskBits(cmd, port, 3, bits))
        return r;
    *mode = bits[layout.Mode];
    *level = bits[layout.Level];
    *third = bits[layout.Third];
    return 0;
}

uint32_t ConfigurePort(Connection &conn, CommandIndex index, int32_t port, uint32_t mode,
                       uint32_t third)
{
    Command cmd(conn, index);
    cmd.Set(0, Tavo_Channel(port)).Set(1, mode).Set(2, third);
    return Tavo_ExecuteForStatus(cmd);
}

} // namespace

uint32_t TavoCmd_InitInput(Connection &conn, int32_t port, uint32_t deviceMode, uint32_t termination)
{
    return ConfigurePort(conn, Cmd_TriggerInputConf, port, deviceMode, termination);
}

uint32_t TavoCmd_InitOutput(Connection &conn, int32_t port, uint32_t deviceMode, uint32_t enable)
{
    return ConfigurePort(conn, Cmd_TriggerOutputConf, port, deviceMode, enable);
}

uint32_t TavoCmd_WriteIO(Connection &conn, int32_t port, uint32_t level)
{
    Command cmd(conn, Cmd_WriteExtOutputLevel);
    cmd.Set(0, Tavo_Channel(port)).Set(1, level);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_ReadInputLevel(Connection &conn, int32_t port, int32_t *mode, int32_t *level,
                                int32_t *termination)
{
    return ReadLevel(conn, Cmd_ReadExtInputLevel, InputLayout, port, mode, level, termination);
}

uint32_t TavoCmd_ReadOutputLevel(Connection &conn, int32_t port, int32_t *mode, int32_t *level,
                                 int32_t *enable)
{
    return ReadLevel(conn, Cmd_ReadExtOutputLevel, OutputLayout, port, mode, level, enable);
}

uint32_t TavoCmd_SetPowerSupply(Connection &conn, int32_t axis, uint32_t supply)
{
    Command cmd(conn, Cmd_SetEncSupply);
    cmd.Set(0, Tavo_Channel(axis)).Set(1, supply);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_GetPowerSupplyStatus(Connection &conn, int32_t axis, int32_t *active, int32_t *error)
{
    // Reply: Active and Error, each a mask over the axes.
    Command cmd(conn, Cmd_GetEncSupplyStatus);
    int32_t bits[2] = {};
    if (uint32_t r = ReadMaskBits(cmd, axis, 2, bits))
        return r;
    *active = bits[0];
    *error = bits[1];
    return 0;
}
