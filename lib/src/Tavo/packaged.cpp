// Packaged table transfers: the SPC values, the measurement series of an
// axis, the parameter list and the error-compensation table of an axis.
// A whole transfer runs under the connection's lock, so that no other
// command takes a counter from the sequence the packages use.
#include "Tavo_cmd/packaged.h"
#include "exported.h"
#include "tavolink.h"

uint32_t TavoGet_SPC_Value(int32_t handle, uint8_t *buffer, int32_t size, int32_t *length)
{
    *length = 0;
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_Get_SPC_Value(c, buffer, size, length); });
}

uint32_t TavoGet_MeasSerie_Value(int32_t axis, uint8_t *buffer, int32_t size, int32_t *length)
{
    *length = 0;
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_Get_MeasSerie_Value(c, index, buffer, size, length);
    });
}

uint32_t TavoGet_ParameterList(int32_t handle, uint8_t *buffer, int32_t size, int32_t *length)
{
    *length = 0;
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_Get_ParameterList(c, buffer, size, length); });
}

uint32_t TavoGet_ErrorCompTable(int32_t axis, uint8_t *buffer, int32_t size, int32_t *length)
{
    *length = 0;
    return Tavo_AxisCall(axis, [&](Connection &c, int32_t index) {
        return TavoCmd_Get_ErrorCompTable(c, index, buffer, size, length);
    });
}

uint32_t TavoSet_ParameterList(int32_t handle, const uint8_t *list, uint32_t length)
{
    if (uint32_t r = Tavo_CheckPackagedList(list, length))
        return r;
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_Set_ParameterList(c, list, length); });
}

uint32_t TavoSet_ErrorCompTable(int32_t handle, const uint8_t *table, uint32_t length)
{
    if (uint32_t r = Tavo_CheckPackagedList(table, length))
        return r;
    return Tavo_ConnectionCall(
        handle, [&](Connection &c) { return TavoCmd_Set_ErrorCompTable(c, table, length); });
}
