// Command wrappers of the reference-mark latch of an axis. These commands
// name the axis by its mask bit; the latch status is cleared with
// TavoCmd_ClearRefLatchStatus (axes.h).
#pragma once

#include "connection_record.h"

#include <cstdint>

// Arms the latch for the first reference mark, and for the second too when
// `both` is set.
uint32_t TavoCmd_EnableRefPosLatch(Connection &conn, int32_t axis, bool both);
uint32_t TavoCmd_DisableRefPosLatch(Connection &conn, int32_t axis);
// *active: 1 while the latch of the axis is armed, else 0.
uint32_t TavoCmd_GetRefPosLatchActive(Connection &conn, int32_t axis, int32_t *active);
