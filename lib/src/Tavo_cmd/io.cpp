#include "Tavo_cmd/io.h"

#include "Tavo_cmd/channel.h"

namespace {

// Reads one one-byte mask of the reply and extracts the bit of `index`.
template <ParamName Name, CommandIndex C>
uint32_t ReadMaskBit(CommandFor<C> &cmd, int32_t index, int32_t *bit)
{
    uint32_t mask = 0;
    if (uint32_t r = cmd.template Get<Name>(&mask))
        return r;
    *bit = Tavo_ChannelBit(mask, index);
    return 0;
}

// Where a level reply keeps the mask of each property: both replies name
// their bytes Mode, Level, Term, Reserved, but the output reply holds the
// enable mask in byte 0, the mode in byte 1 and the level in byte 2.
struct LevelLayout {
    int32_t Mode;
    int32_t Level;
    int32_t Third;
};

constexpr LevelLayout InputLayout{0, 1, 2};
constexpr LevelLayout OutputLayout{1, 2, 0};

template <CommandIndex C>
uint32_t ReadLevel(Connection &conn, const LevelLayout &layout, int32_t port, int32_t *mode,
                   int32_t *level, int32_t *third)
{
    CommandFor<C> cmd(conn);
    cmd.template Set<"Reserved">(0);
    int32_t bits[3] = {};
    uint32_t r = cmd.Execute();
    if (r == 0)
        r = ReadMaskBit<"Mode">(cmd, port, &bits[0]);
    if (r == 0)
        r = ReadMaskBit<"Level">(cmd, port, &bits[1]);
    if (r == 0)
        r = ReadMaskBit<"Term">(cmd, port, &bits[2]);
    if (r != 0)
        return r;
    *mode = bits[layout.Mode];
    *level = bits[layout.Level];
    *third = bits[layout.Third];
    return 0;
}

// The input and output set-ups: channel, mode, and termination (inputs)
// or enable (outputs) as the third byte.
template <CommandIndex C, ParamName Third>
uint32_t ConfigurePort(Connection &conn, int32_t port, uint32_t mode, uint32_t third)
{
    CommandFor<C> cmd(conn);
    cmd.template Set<"Channel">(Tavo_Channel(port))
        .template Set<"Mode">(mode)
        .template Set<Third>(third);
    return Tavo_ExecuteForStatus(cmd);
}

} // namespace

uint32_t TavoCmd_InitInput(Connection &conn, int32_t port, uint32_t deviceMode,
                           uint32_t termination)
{
    return ConfigurePort<Cmd_TriggerInputConf, "Term">(conn, port, deviceMode, termination);
}

uint32_t TavoCmd_InitOutput(Connection &conn, int32_t port, uint32_t deviceMode, uint32_t enable)
{
    return ConfigurePort<Cmd_TriggerOutputConf, "Enable">(conn, port, deviceMode, enable);
}

uint32_t TavoCmd_WriteIO(Connection &conn, int32_t port, uint32_t level)
{
    CommandFor<Cmd_WriteExtOutputLevel> cmd(conn);
    cmd.Set<"Channel">(Tavo_Channel(port)).Set<"Level">(level);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_ReadInputLevel(Connection &conn, int32_t port, int32_t *mode, int32_t *level,
                                int32_t *termination)
{
    return ReadLevel<Cmd_ReadExtInputLevel>(conn, InputLayout, port, mode, level, termination);
}

uint32_t TavoCmd_ReadOutputLevel(Connection &conn, int32_t port, int32_t *mode, int32_t *level,
                                 int32_t *enable)
{
    return ReadLevel<Cmd_ReadExtOutputLevel>(conn, OutputLayout, port, mode, level, enable);
}

uint32_t TavoCmd_SetPowerSupply(Connection &conn, int32_t axis, uint32_t supply)
{
    CommandFor<Cmd_SetEncSupply> cmd(conn);
    cmd.Set<"Channel">(Tavo_Channel(axis)).Set<"Supply">(supply);
    return Tavo_ExecuteForStatus(cmd);
}

uint32_t TavoCmd_GetPowerSupplyStatus(Connection &conn, int32_t axis, int32_t *active,
                                      int32_t *error)
{
    // Reply: Active and Error, each a mask over the axes.
    CommandFor<Cmd_GetEncSupplyStatus> cmd(conn);
    int32_t bits[2] = {};
    uint32_t r = cmd.Execute();
    if (r == 0)
        r = ReadMaskBit<"Active">(cmd, axis, &bits[0]);
    if (r == 0)
        r = ReadMaskBit<"Error">(cmd, axis, &bits[1]);
    if (r != 0)
        return r;
    *active = bits[0];
    *error = bits[1];
    return 0;
}
