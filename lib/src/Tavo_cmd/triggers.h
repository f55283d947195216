// Command wrappers of the trigger sources, the trigger counter and the
// timestamp counter. The device keeps every setting; values pass through in
// its units.
#pragma once

#include "connection_record.h"

#include <cstdint>

uint32_t TavoCmd_GetTimestampTicks(Connection &conn, uint32_t *ticks);
uint32_t TavoCmd_SetTimestampPeriod(Connection &conn, uint32_t period);
uint32_t TavoCmd_ResetTimestamp(Connection &conn);
uint32_t TavoCmd_GetTimerTriggerTicks(Connection &conn, uint32_t *ticks);
uint32_t TavoCmd_SetTimerTriggerPeriod(Connection &conn, uint32_t period);
uint32_t TavoCmd_GetTimerTriggerPeriod(Connection &conn, uint32_t *period);
uint32_t TavoCmd_EnableTimerTrigger(Connection &conn, uint32_t mode);
uint32_t TavoCmd_ResetTriggerCounter(Connection &conn);
uint32_t TavoCmd_EnableIncrementalTermination(Connection &conn, uint32_t mode);
uint32_t TavoCmd_EnableExternalTrigger(Connection &conn, uint32_t mode);
uint32_t TavoCmd_SoftwareTrigger(Connection &conn, uint32_t source);
uint32_t TavoCmd_SetTimestamp(Connection &conn, int32_t axis, uint32_t mode);
