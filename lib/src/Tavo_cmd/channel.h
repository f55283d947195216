// What the per-channel wrappers share: how an axis or port index travels on
// the wire, and the reply that is a single Status.
#pragma once

#include "command_params.h"

#include <cstdint>

// The one-byte Channel of a command: index + 1.
inline uint32_t Tavo_Channel(int32_t index)
{
    return static_cast<uint32_t>(index) + 1;
}

// Masks over channels carry bit n for index n.
inline uint32_t Tavo_ChannelMask(int32_t index)
{
    return 1u << index;
}

inline int32_t Tavo_ChannelBit(uint32_t mask, int32_t index)
{
    return static_cast<int32_t>((mask >> index) & 1u);
}

// Executes a command whose reply is one value: the first failure of the
// exchange, else 0 with the value in *value.
template <CommandIndex C>
uint32_t Tavo_ExecuteForValue(CommandFor<C> &cmd, uint32_t *value)
{
    if (uint32_t r = cmd.Execute())
        return r;
    return cmd.GetOnly(value);
}

// Executes a command whose reply is one Status: the first failure, else the
// Status itself (0 = success).
template <CommandIndex C>
uint32_t Tavo_ExecuteForStatus(CommandFor<C> &cmd)
{
    uint32_t status = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &status))
        return r;
    return status;
}
