// Digital I/O ports and the encoder supply of an axis.
#include "Tavo_cmd/io.h"
#include "exported.h"
#include "tavolink.h"

namespace {

bool IsFlag(uint32_t value)
{
    return value <= 1;
}

// Runs work(Connection &, port index) for a port handle of the given
// direction; a port of the other direction is refused before anything is sent.
template <class Work>
uint32_t DirectedPortCall(int32_t port, int32_t output, Work &&work)
{
    return Tavo_PortCall(port, [&](Connection &c, const PortRef &p) {
        if (p.Output != output)
            return Tavo_PortDirInv;
        return work(c, p.Index);
    });
}

// The three bits of one port in a level reply: mode, level, third property.
struct PortBits {
    int32_t Mode = 0;
    int32_t Level = 0;
    int32_t Third = 0;
};

uint32_t ReadPortBits(Connection &c, const PortRef &p, PortBits *bits)
{
    if (p.Output != 0)
        return TavoCmd_ReadOutputLevel(c, p.Index, &bits->Mode, &bits->Level, &bits->Third);
    return TavoCmd_ReadInputLevel(c, p.Index, &bits->Mode, &bits->Level, &bits->Third);
}

} // namespace

uint32_t TavoInitInput(int32_t port, uint32_t mode, uint32_t termination)
{
    if (!IsFlag(mode) || !IsFlag(termination))
        return Tavo_ParamInvalid;
    return DirectedPortCall(port, 0, [&](Connection &c, int32_t index) {
        return TavoCmd_InitInput(c, index, mode + 1, termination);
    });
}

uint32_t TavoInitOutput(int32_t port, uint32_t mode, uint32_t enable)
{
    if (!IsFlag(mode) || !IsFlag(enable))
        return Tavo_ParamInvalid;
    return DirectedPortCall(port, 1, [&](Connection &c, int32_t index) {
        return TavoCmd_InitOutput(c, index, mode + 1, enable);
    });
}

uint32_t TavoReadIO(int32_t port, int32_t *mode, int32_t *level)
{
    return Tavo_PortCall(port, [&](Connection &c, const PortRef &p) {
        PortBits bits;
        uint32_t r = ReadPortBits(c, p, &bits);
        if (r == 0) {
            *mode = bits.Mode;
            *level = bits.Level;
        }
        return r;
    });
}

uint32_t TavoWriteIO(int32_t port, uint32_t level)
{
    if (!IsFlag(level))
        return Tavo_ParamInvalid;
    // The command addresses outputs only: an input handle writes the output
    // with the same number.
    return Tavo_PortCall(
        port, [&](Connection &c, const PortRef &p) { return TavoCmd_WriteIO(c, p.Index, level); });
}

uint32_t TavoGetInputConfig(int32_t port, int32_t *mode, int32_t *termination)
{
    return DirectedPortCall(port, 0, [&](Connection &c, int32_t index) {
        int32_t level = 0;
        return TavoCmd_ReadInputLevel(c, index, mode, &level, termination);
    });
}

uint32_t TavoGetOutputConfig(int32_t port, int32_t *mode, int32_t *enable)
{
    return DirectedPortCall(port, 1, [&](Connection &c, int32_t index) {
        int32_t level = 0;
        return TavoCmd_ReadOutputLevel(c, index, mode, &level, enable);
    });
}

uint32_t TavoSetPowerSupply(int32_t axis, uint32_t supply)
{
    if (!IsFlag(supply))
        return Tavo_ParamInvalid;
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_SetPowerSupply(c, index, supply);
    });
}

uint32_t TavoGetPowerSupplyStatus(int32_t axis, int32_t *active, int32_t *error)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_GetPowerSupplyStatus(c, index, active, error);
    });
}
