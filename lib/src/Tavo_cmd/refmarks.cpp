/*
 * Arms, disarms and queries the reference-mark latch of one axis, with one request and one reply
 * value per call. Both switching commands end in LatchResult, which turns a non-zero status into
 * Tavo_ParamInvalid; the query instead picks the bit of its axis out of the reply.
 */
#include "Tavo_cmd/refmarks.h"

#include "Tavo_cmd/channel.h"

namespace {

// The device answers a request to arm or disarm that it cannot carry out
// with a non-zero status byte.
template <CommandIndex C>
uint32_t LatchResult(CommandFor<C> &cmd)
{
    uint32_t status = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &status))
        return r;
    return status != 0 ? Tavo_ParamInvalid : 0;
}

} // namespace

uint32_t TavoCmd_EnableRefPosLatch(Connection &conn, int32_t axis, bool both)
{
    const uint32_t mask = Tavo_ChannelMask(axis);
    CommandFor<Cmd_EnableRefPosLatch> cmd(conn);
    // Ref_2 is sent as 0 when both is false, not left out.
    cmd.Set<"Ref_1">(mask).Set<"Ref_2">(both ? mask : 0);
    return LatchResult(cmd);
}

uint32_t TavoCmd_DisableRefPosLatch(Connection &conn, int32_t axis)
{
    CommandFor<Cmd_DisableRefPosLatch> cmd(conn);
    cmd.Set<"Channel">(Tavo_ChannelMask(axis));
    return LatchResult(cmd);
}

uint32_t TavoCmd_GetRefPosLatchActive(Connection &conn, int32_t axis, int32_t *active)
{
    CommandFor<Cmd_GetRefPosLatchStat> cmd(conn);
    uint32_t armed = 0;
    if (uint32_t r = Tavo_ExecuteForValue(cmd, &armed))
        return r;
    *active = Tavo_ChannelBit(armed, axis);
    return 0;
}
