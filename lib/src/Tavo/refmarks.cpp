// Reference marks: arming and disarming the latch of an axis, its state, and
// clearing the latched status.
#include "Tavo_cmd/axes.h"
#include "Tavo_cmd/refmarks.h"
#include "exported.h"
#include "tavolink.h"

namespace {

// ClrRefLatchStatus mask: 1 the latched flag, 7 the whole latch status.
uint32_t ClearRefLatch(int32_t axis, uint32_t mask)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_ClearRefLatchStatus(c, index, mask);
    });
}

} // namespace

uint32_t TavoStartRef(int32_t axis, uint32_t mode)
{
    if (mode != 1 && mode != 2)
        return Tavo_ParamInvalid;
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_EnableRefPosLatch(c, index, mode == 2);
    });
}

uint32_t TavoStopRef(int32_t axis)
{
    return Tavo_AxisCall(
        axis, [](Connection &c, int32_t index) { return TavoCmd_DisableRefPosLatch(c, index); });
}

uint32_t TavoGetRefActive(int32_t axis, int32_t *active)
{
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_GetRefPosLatchActive(c, index, active);
    });
}

uint32_t TavoClearRefLatched(int32_t axis)
{
    return ClearRefLatch(axis, 1);
}

uint32_t TavoClearRefStatus(int32_t axis)
{
    return ClearRefLatch(axis, 7);
}
