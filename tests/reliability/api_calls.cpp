/*
 * Implements the guarded buffers and holds the table of library calls, in which every row has the
 * same signature: a handle in, a result code out, and an Outputs object for whatever the call
 * writes. A caller loops over the table, picks a handle that suits the row's kind, invokes the row
 * and then looks at the buffers. Numbers land in the plain arrays of Outputs, texts and records in
 * its guarded buffers. The buffer sizes chosen when Outputs is built reach the library through the
 * rows, so one table serves both generous and tiny buffers. Rows share these outputs, so results
 * of one row stay there until another overwrites them.
 */
#include "api_calls.h"

#include <algorithm>

namespace reliability {

// Makes one allocation laid out as guard, usable bytes, guard, and sets all of it to the guard
// byte first. A size of 6 gives 70 bytes, of which 32 to 37 are usable. A size of 0 still gives 64
// guard bytes, and data() then points at the rear guard, so even a one-byte write can be noticed.
GuardedBuffer::GuardedBuffer(size_t size) : storage_(size + 2 * kGuard, kGuardByte), size_(size)
{
    // Only the middle part gets the fill pattern. It has to differ from the guard byte, so that
    // stray copies of buffer content show up in a guard.
    std::fill(storage_.begin() + kGuard, storage_.begin() + kGuard + size, kFillByte);
}

// Detects a write up to 32 bytes before or after the usable part, as long as it changes a byte
// there. It says nothing about the usable part itself, which untouched() checks.
bool GuardedBuffer::intact() const
{
    const auto guard = [](uint8_t b) { return b == kGuardByte; };
    // Counting back from the end finds the rear guard for any size, since the storage is at least
    // two guards long.
    return std::all_of(storage_.begin(), storage_.begin() + kGuard, guard) &&
           std::all_of(storage_.end() - kGuard, storage_.end(), guard);
}

// One changed byte is enough to make this false. An empty buffer counts as untouched, because
// there is no byte that could differ. The answer covers everything since construction, as nothing
// restores the pattern between calls, so a check of a single call needs a fresh Outputs.
bool GuardedBuffer::untouched() const
{
    return std::all_of(storage_.begin() + kGuard, storage_.end() - kGuard,
                       [](uint8_t b) { return b == kFillByte; });
}

// Only these two sizes vary. The other buffers take the fixed sizes from their declarations, which
// match the counts written into the rows below.
Outputs::Outputs(size_t textSize, size_t bulkSize) : text(textSize), bulk(bulkSize) {}

// Covers the guarded buffers only. The scalar arrays and the field pointer have no guards, so a
// write beyond one of them does not show here.
bool Outputs::intact() const
{
    // The list holds pointers, which avoids copying the buffers. A GuardedBuffer added to Outputs
    // must be added here too, or its guards go unchecked.
    for (const GuardedBuffer *b :
         {&text, &bulk, &mac, &levels, &info, &handles, &outputs, &entries})
        if (!b->intact())
            return false;
    return true;
}

namespace {

// The closing zero is part of the array, so the two rows that pass sizeof kList hand over 6 bytes,
// not 5.
constexpr uint8_t kList[] = {'P', '1', '=', '5', '#', 0};
// Upper limit on the entries a FIFO row asks for, however large the bulk buffer is.
constexpr uint32_t kMaxEntries = 4;

// Callback for the TavoSetDataCallback row. It touches none of its arguments, so the null data
// pointer in that row is harmless here.
void IgnoreData(int32_t, int32_t, void *) {}

// Entries that fit the bulk buffer, for the FIFO reads.
uint32_t Fitting(const Outputs &o, uint32_t entrySize)
{
    // The division rounds down, so a partly fitting entry is not requested. With 50-byte entries,
    // 120 bytes give 2, 49 bytes give 0 and 4096 bytes give 4 because of the cap. entrySize must
    // not be 0. The real buffer size counts here, even when overrideSize is set.
    return std::min<uint32_t>(kMaxEntries, static_cast<uint32_t>(o.bulk.size()) / entrySize);
}

using K = HandleKind;

// clang-format off
const std::vector<ApiCall> kCalls = {
    {"TavoClose", K::Connection, false, [](int32_t h, Outputs &) { return TavoClose(h); }},
    {"TavoSetTimeout", K::Connection, true, [](int32_t h, Outputs &) { return TavoSetTimeout(h, 300); }},
    {"TavoTestConnection", K::Connection, true, [](int32_t h, Outputs &o) {
        static const uint8_t data[64] = {1, 2, 3};
        // One length serves both the bytes sent and the echo, so it must fit the 64-byte source as
        // well as the bulk buffer. A bulk of 16 bytes gives 16, one of 4096 gives 64, and an empty
        // one gives 0.
        const auto n = static_cast<int32_t>(std::min<size_t>(o.bulk.size(), sizeof data));
        return TavoTestConnection(h, data, o.bulk.data(), n, &o.i32[0]); }},
    {"TavoGetConnectionStatus", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetConnectionStatus(h, &o.i32[0]); }},
    {"TavoGetAxis", K::Connection, true, [](int32_t h, Outputs &o) {
        // The 3 is the capacity of the handles buffer, which is declared for three int32_t values;
        // change both together. The cast keeps its alignment because the front guard of 32 bytes
        // is a multiple of what int32_t needs.
        return TavoGetAxis(h, reinterpret_cast<int32_t *>(o.handles.data()), 3, &o.u32[0]); }},
    {"TavoGetIO", K::Connection, true, [](int32_t h, Outputs &o) {
        // Two arrays with their own capacities, 3 and 4 as declared in Outputs, and their own
        // counts. Separate elements of u32 keep the second count from overwriting the first.
        return TavoGetIO(h, reinterpret_cast<int32_t *>(o.handles.data()), 3, &o.u32[0],
                         reinterpret_cast<int32_t *>(o.outputs.data()), 4, &o.u32[1]); }},
    {"TavoSelectMode(1)", K::Connection, false, [](int32_t h, Outputs &) { return TavoSelectMode(h, 1); }},
    {"TavoSelectMode(0)", K::Connection, true, [](int32_t h, Outputs &) { return TavoSelectMode(h, 0); }},
    {"TavoSetNetwork", K::Connection, true, [](int32_t h, Outputs &) {
        return TavoSetNetwork(h, 0xC0A80114u, 0xFFFFFF00u, 0xC0A80101u, 0, 10); }},
    {"TavoGetNetwork", K::Connection, true, [](int32_t h, Outputs &o) {
        return TavoGetNetwork(h, &o.u32[0], &o.u32[1], &o.u32[2], &o.i32[0]); }},
    {"TavoSetHostname", K::Connection, true, [](int32_t h, Outputs &) { return TavoSetHostname(h, "tavo1"); }},
    {"TavoGetHostname", K::Connection, true, [](int32_t h, Outputs &o) {
        // The size parameter is unsigned here, so the row passes the true buffer size and ignores
        // sizeArg. Only rows that use TextSize() or BulkSize(), such as TavoGetVersion, follow the
        // override, which may also be negative.
        return TavoGetHostname(h, o.text.text(), static_cast<uint32_t>(o.text.size())); }},
    {"TavoGetSerialNumber", K::Connection, true, [](int32_t h, Outputs &o) {
        return TavoGetSerialNumber(h, o.text.text(), static_cast<uint32_t>(o.text.size())); }},
    {"TavoGetIdentNumber", K::Connection, true, [](int32_t h, Outputs &o) {
        return TavoGetIdentNumber(h, o.text.text(), static_cast<uint32_t>(o.text.size())); }},
    {"TavoGetVersion", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetVersion(h, o.text.text(), o.TextSize()); }},
    {"TavoGetInterfaceVersion", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetInterfaceVersion(h, &o.u32[0]); }},
    {"TavoGetMAC", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetMAC(h, o.mac.data()); }},
    {"TavoGetBootMode", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetBootMode(h, &o.i32[0]); }},
    {"TavoUpdateState", K::Connection, true, [](int32_t h, Outputs &o) { return TavoUpdateState(h, &o.i32[0]); }},
    {"TavoGetNumberOfOpenConnections", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetNumberOfOpenConnections(h, &o.u32[0]); }},
    {"TavoConnectionInfo", K::Connection, true, [](int32_t h, Outputs &o) {
        // The capacity of 2 counts entries, not bytes, and matches the declaration of the entries
        // buffer.
        return TavoConnectionInfo(h, reinterpret_cast<ConnectionEntry *>(o.entries.data()), 2, &o.u32[0]); }},
    {"TavoTerminateConnection", K::Connection, true, [](int32_t h, Outputs &) { return TavoTerminateConnection(h, 200); }},
    {"TavoGetTimestampTicks", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetTimestampTicks(h, &o.u32[0]); }},
    {"TavoSetTimestampPeriod", K::Connection, true, [](int32_t h, Outputs &) { return TavoSetTimestampPeriod(h, 1000); }},
    {"TavoResetTimestamp", K::Connection, true, [](int32_t h, Outputs &) { return TavoResetTimestamp(h); }},
    {"TavoGetTimerTriggerTicks", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetTimerTriggerTicks(h, &o.u32[0]); }},
    {"TavoSetTimerTriggerPeriod", K::Connection, true, [](int32_t h, Outputs &) { return TavoSetTimerTriggerPeriod(h, 10000); }},
    {"TavoEnableTimerTrigger", K::Connection, true, [](int32_t h, Outputs &) { return TavoEnableTimerTrigger(h, 0); }},
    {"TavoResetTriggerCounter", K::Connection, true, [](int32_t h, Outputs &) { return TavoResetTriggerCounter(h); }},
    {"TavoEnableIncrementalTermination", K::Connection, true, [](int32_t h, Outputs &) { return TavoEnableIncrementalTermination(h, 1); }},
    {"TavoEnableExternalTrigger", K::Connection, true, [](int32_t h, Outputs &) { return TavoEnableExternalTrigger(h, 0); }},
    {"TavoSoftwareTrigger", K::Connection, true, [](int32_t h, Outputs &) { return TavoSoftwareTrigger(h, 1); }},
    {"TavoReset", K::Connection, false, [](int32_t h, Outputs &) { return TavoReset(h); }},
    {"TavoIdentify", K::Connection, true, [](int32_t h, Outputs &) { return TavoIdentify(h, 1); }},
    {"TavoReadFIFODataRaw", K::Connection, true, [](int32_t h, Outputs &o) {
        // Entries are counted at 50 bytes each, so the request never exceeds the bulk buffer: 200
        // bytes are needed for the full four. If the raw entry grows, this number must grow too,
        // or the guard may be hit. The last argument is the time-out.
        return TavoReadFIFODataRaw(h, o.bulk.data(), Fitting(o, 50), &o.u32[0], 0); }},
    {"TavoReadFIFOData", K::Connection, true, [](int32_t h, Outputs &o) {
        // This form is counted at 56 bytes an entry instead of 50. A bulk buffer of 200 bytes
        // therefore asks for 3 entries here, but for 4 in the raw row.
        return TavoReadFIFOData(h, o.bulk.data(), Fitting(o, 56), &o.u32[0], 0); }},
    {"TavoSizeOfFIFOEntry", K::Connection, true, [](int32_t h, Outputs &o) { return TavoSizeOfFIFOEntry(h, &o.i32[0]); }},
    {"TavoSizeOfFIFOEntryRaw", K::Connection, true, [](int32_t h, Outputs &o) { return TavoSizeOfFIFOEntryRaw(h, &o.i32[0]); }},
    {"TavoFIFOEntryCount", K::Connection, true, [](int32_t h, Outputs &o) { return TavoFIFOEntryCount(h, &o.i32[0]); }},
    {"TavoClearFIFO", K::Connection, true, [](int32_t h, Outputs &) { return TavoClearFIFO(h); }},
    {"TavoGetFIFOSize", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetFIFOSize(h, &o.u32[0]); }},
    {"TavoSetFIFOSize", K::Connection, true, [](int32_t h, Outputs &) { return TavoSetFIFOSize(h, 4000); }},
    {"TavoSetDataCallback", K::Connection, true, [](int32_t h, Outputs &) { return TavoSetDataCallback(h, nullptr, 0, 1, IgnoreData); }},
    {"TavoInitAxis", K::Axis, true, [](int32_t h, Outputs &) { return TavoInitAxis(h, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
    {"TavoClearCounter", K::Axis, true, [](int32_t h, Outputs &) { return TavoClearCounter(h); }},
    {"TavoGetPosition", K::Axis, true, [](int32_t h, Outputs &o) { return TavoGetPosition(h, &o.u16[0], &o.i64[0]); }},
    {"TavoGetDataFieldPtr", K::Connection, true, [](int32_t h, Outputs &o) {
        // Nothing prepares bulk for this row. It holds the fill pattern, or whatever an earlier
        // row left there when the same Outputs is used again. The pointer result goes to field,
        // which has no guard.
        return TavoGetDataFieldPtr(h, o.bulk.data(), 1, 1001, &o.field, &o.i32[0]); }},
    {"TavoGetDataFieldPtrRaw", K::Connection, true, [](int32_t h, Outputs &o) {
        return TavoGetDataFieldPtrRaw(h, o.bulk.data(), 1, 1001, &o.field, &o.i32[0]); }},
    {"TavoGetUDPMaxBytes", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetUDPMaxBytes(h, &o.i32[0]); }},
    {"TavoGetEncoderData", K::Axis, true, [](int32_t h, Outputs &o) {
        // Nine results go to nine different elements, so none hides another. The highest indexes
        // used are 3 of i64 and 2 of u16, which stay within their lengths of 5 and 4.
        return TavoGetEncoderData(h, &o.u16[0], &o.i64[0], &o.i64[1], &o.i64[2], &o.i64[3], &o.u32[0],
                                  &o.u32[1], &o.u16[1], &o.u16[2]); }},
    {"TavoClearPowerSupplyError", K::Axis, true, [](int32_t h, Outputs &) { return TavoClearPowerSupplyError(h); }},
    {"TavoClearLostTriggerError", K::Axis, true, [](int32_t h, Outputs &) { return TavoClearLostTriggerError(h); }},
    {"TavoClearEncoderErrors", K::Axis, true, [](int32_t h, Outputs &) { return TavoClearEncoderErrors(h); }},
    {"TavoClearVenorErrorMsg", K::Axis, true, [](int32_t h, Outputs &) { return TavoClearVenorErrorMsg(h); }},
    {"TavoClearRefLatched", K::Axis, true, [](int32_t h, Outputs &) { return TavoClearRefLatched(h); }},
    {"TavoClearRefStatus", K::Axis, true, [](int32_t h, Outputs &) { return TavoClearRefStatus(h); }},
    {"TavoStartRef", K::Axis, true, [](int32_t h, Outputs &) { return TavoStartRef(h, 1); }},
    {"TavoStopRef", K::Axis, true, [](int32_t h, Outputs &) { return TavoStopRef(h); }},
    {"TavoGetRefActive", K::Axis, true, [](int32_t h, Outputs &o) { return TavoGetRefActive(h, &o.i32[0]); }},
    {"TavoVenor21GetPosition", K::Axis, true, [](int32_t h, Outputs &o) { return TavoVenor21GetPosition(h, &o.u16[0], &o.i64[0]); }},
    {"TavoVenor21SelectMemRange", K::Axis, true, [](int32_t h, Outputs &) { return TavoVenor21SelectMemRange(h, 2); }},
    {"TavoVenor21WriteMem", K::Axis, true, [](int32_t h, Outputs &) { return TavoVenor21WriteMem(h, 3, 0x1234); }},
    {"TavoVenor21ReadMem", K::Axis, true, [](int32_t h, Outputs &o) { return TavoVenor21ReadMem(h, 3, &o.u16[0]); }},
    {"TavoVenor21ResetEncoder", K::Axis, true, [](int32_t h, Outputs &) { return TavoVenor21ResetEncoder(h); }},
    {"TavoVenor21ReadTestValue", K::Axis, true, [](int32_t h, Outputs &o) { return TavoVenor21ReadTestValue(h, &o.u32[0], &o.u32[1]); }},
    {"TavoVenor21WriteTestCommand", K::Axis, true, [](int32_t h, Outputs &) { return TavoVenor21WriteTestCommand(h, 1); }},
    {"TavoVenor22GetPosition", K::Axis, true, [](int32_t h, Outputs &o) {
        // The same four outputs, in the same order, lead the argument list of the other
        // TavoVenor22 rows; any input values come after them.
        return TavoVenor22GetPosition(h, &o.u16[0], &o.i64[0], &o.u16[1], &o.u16[2]); }},
    {"TavoVenor22SelectMemRange", K::Axis, true, [](int32_t h, Outputs &o) {
        return TavoVenor22SelectMemRange(h, &o.u16[0], &o.i64[0], &o.u16[1], &o.u16[2], 1, 2); }},
    {"TavoVenor22WriteMem", K::Axis, true, [](int32_t h, Outputs &o) {
        // Writes to the same place, 3, that the following row reads, so a run in table order
        // performs the write first.
        return TavoVenor22WriteMem(h, &o.u16[0], &o.i64[0], &o.u16[1], &o.u16[2], 3, 0x55); }},
    {"TavoVenor22ReadMem", K::Axis, true, [](int32_t h, Outputs &o) {
        // Takes no output beyond the usual four, unlike the TavoVenor21ReadMem row, where the
        // single u16 element is the only output.
        return TavoVenor22ReadMem(h, &o.u16[0], &o.i64[0], &o.u16[1], &o.u16[2], 3); }},
    {"TavoVenor22ErrorReset", K::Axis, true, [](int32_t h, Outputs &o) {
        return TavoVenor22ErrorReset(h, &o.u16[0], &o.i64[0], &o.u16[1], &o.u16[2]); }},
    {"TavoVenor22WriteTestCommand", K::Axis, true, [](int32_t h, Outputs &o) {
        return TavoVenor22WriteTestCommand(h, &o.u16[0], &o.i64[0], &o.u16[1], &o.u16[2], 1); }},
    {"TavoReadVenorIncrPos", K::Axis, true, [](int32_t h, Outputs &o) {
        // Two pairs of a 16-bit and a 64-bit output, so the second pair needs the elements at
        // index 1.
        return TavoReadVenorIncrPos(h, &o.u16[0], &o.i64[0], &o.u16[1], &o.i64[1]); }},
    {"TavoSetPowerSupply", K::Axis, true, [](int32_t h, Outputs &) { return TavoSetPowerSupply(h, 1); }},
    {"TavoGetPowerSupplyStatus", K::Axis, true, [](int32_t h, Outputs &o) { return TavoGetPowerSupplyStatus(h, &o.i32[0], &o.i32[1]); }},
    {"TavoSetTimestamp", K::Axis, true, [](int32_t h, Outputs &) { return TavoSetTimestamp(h, 1); }},
    {"TavoInitInput", K::Port, true, [](int32_t h, Outputs &) { return TavoInitInput(h, 0, 1); }},
    {"TavoInitOutput", K::Port, true, [](int32_t h, Outputs &) { return TavoInitOutput(h, 0, 1); }},
    {"TavoReadIO", K::Port, true, [](int32_t h, Outputs &o) { return TavoReadIO(h, &o.i32[0], &o.i32[1]); }},
    {"TavoWriteIO", K::Port, true, [](int32_t h, Outputs &) { return TavoWriteIO(h, 1); }},
    {"TavoGetInputConfig", K::Port, true, [](int32_t h, Outputs &o) { return TavoGetInputConfig(h, &o.i32[0], &o.i32[1]); }},
    {"TavoGetOutputConfig", K::Port, true, [](int32_t h, Outputs &o) { return TavoGetOutputConfig(h, &o.i32[0], &o.i32[1]); }},
    {"TavoPresetCounter", K::Connection, true, [](int32_t h, Outputs &) { return TavoPresetCounter(h); }},
    {"TavoClearError", K::Connection, true, [](int32_t h, Outputs &) { return TavoClearError(h); }},
    {"TavoLockKeypad", K::Connection, true, [](int32_t h, Outputs &) { return TavoLockKeypad(h); }},
    {"TavoReleaseKeypad", K::Connection, true, [](int32_t h, Outputs &) { return TavoReleaseKeypad(h); }},
    {"TavoStartMeasurement", K::Connection, true, [](int32_t h, Outputs &) { return TavoStartMeasurement(h); }},
    {"TavoStopMeasurement", K::Connection, true, [](int32_t h, Outputs &) { return TavoStopMeasurement(h); }},
    {"TavoClear_RefStatus", K::Connection, true, [](int32_t h, Outputs &) { return TavoClear_RefStatus(h); }},
    {"TavoStart_Ref", K::Connection, true, [](int32_t h, Outputs &) { return TavoStart_Ref(h); }},
    {"TavoStop_Ref", K::Connection, true, [](int32_t h, Outputs &) { return TavoStop_Ref(h); }},
    {"TavoDelete_SPC_Values", K::Connection, true, [](int32_t h, Outputs &) { return TavoDelete_SPC_Values(h); }},
    {"TavoSetKey", K::Connection, true, [](int32_t h, Outputs &) { return TavoSetKey(h, 14); }},
    {"TavoReadInputs", K::Connection, true, [](int32_t h, Outputs &o) { return TavoReadInputs(h, o.levels.data()); }},
    {"TavoReadOutputs", K::Connection, true, [](int32_t h, Outputs &o) { return TavoReadOutputs(h, o.levels.data()); }},
    {"TavoGetErrorMessage", K::Connection, true, [](int32_t h, Outputs &o) {
        return TavoGetErrorMessage(h, o.text.text(), static_cast<uint32_t>(o.text.size())); }},
    {"TavoGetNumberOfConnectedAxis", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetNumberOfConnectedAxis(h, &o.u32[0]); }},
    {"TavoGetRefMode", K::Axis, true, [](int32_t h, Outputs &o) { return TavoGetRefMode(h, &o.i32[0]); }},
    {"TavoGetAxisInfo", K::Axis, true, [](int32_t h, Outputs &o) { return TavoGetAxisInfo(h, &o.i32[0], &o.i32[1], &o.i32[2]); }},
    {"TavoReadStatusBar", K::Connection, true, [](int32_t h, Outputs &o) { return TavoReadStatusBar(h, o.levels.data()); }},
    {"TavoReadStatusIndicator", K::Connection, true, [](int32_t h, Outputs &o) { return TavoReadStatusIndicator(h, o.levels.data()); }},
    {"TavoSet_MeasMode", K::Connection, true, [](int32_t h, Outputs &) { return TavoSet_MeasMode(h, 0); }},
    {"TavoSet_Datum", K::Connection, true, [](int32_t h, Outputs &) { return TavoSet_Datum(h, 0); }},
    {"TavoSet_Linear_Units", K::Connection, true, [](int32_t h, Outputs &) { return TavoSet_Linear_Units(h, 0); }},
    {"TavoSet_Angular_Units", K::Connection, true, [](int32_t h, Outputs &) { return TavoSet_Angular_Units(h, 0); }},
    {"TavoSet_Meas_Display", K::Connection, true, [](int32_t h, Outputs &) { return TavoSet_Meas_Display(h, 0); }},
    {"TavoSet_Display_Mode", K::Connection, true, [](int32_t h, Outputs &) { return TavoSet_Display_Mode(h, 0); }},
    {"TavoGet_Display_Mode", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGet_Display_Mode(h, &o.i32[0]); }},
    {"TavoGetTemperature", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetTemperature(h, &o.i16, &o.i64[0]); }},
    {"TavoEnable_TmpCompensation", K::Connection, true, [](int32_t h, Outputs &) { return TavoEnable_TmpCompensation(h, 0); }},
    {"TavoGetDisplayedPosition", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetDisplayedPosition(h, o.info.data()); }},
    {"TavoGetPositionInfo", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetPositionInfo(h, &o.i16, &o.i64[0], o.info.data()); }},
    {"TavoClearEncoderError", K::Connection, true, [](int32_t h, Outputs &) { return TavoClearEncoderError(h); }},
    {"TavoGet_SPC_Value", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGet_SPC_Value(h, o.bulk.data(), o.BulkSize(), &o.i32[0]); }},
    {"TavoGet_MeasSerie_Value", K::Axis, true, [](int32_t h, Outputs &o) { return TavoGet_MeasSerie_Value(h, o.bulk.data(), o.BulkSize(), &o.i32[0]); }},
    {"TavoGet_ParameterList", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGet_ParameterList(h, o.bulk.data(), o.BulkSize(), &o.i32[0]); }},
    {"TavoGet_ErrorCompTable", K::Axis, true, [](int32_t h, Outputs &o) { return TavoGet_ErrorCompTable(h, o.bulk.data(), o.BulkSize(), &o.i32[0]); }},
    {"TavoSet_ParameterList", K::Connection, true, [](int32_t h, Outputs &) { return TavoSet_ParameterList(h, kList, sizeof kList); }},
    {"TavoSet_ErrorCompTable", K::Connection, true, [](int32_t h, Outputs &) { return TavoSet_ErrorCompTable(h, kList, sizeof kList); }},
    {"TavoClearLostTriggerErrors", K::Connection, true, [](int32_t h, Outputs &) { return TavoClearLostTriggerErrors(h); }},
    {"TavoGetTimerTriggerPeriod", K::Connection, true, [](int32_t h, Outputs &o) { return TavoGetTimerTriggerPeriod(h, &o.u32[0]); }},
    {"TavoGet_LCD_Data", K::Connection, true, [](int32_t h, Outputs &o) {
        // Passes the true bulk size as an unsigned number, so the override does not reach this
        // row, although it does reach the table reads above that use BulkSize().
        return TavoGet_LCD_Data(h, o.bulk.data(), static_cast<uint32_t>(o.bulk.size()), &o.i32[0]); }},
};
// clang-format on

} // namespace

// Hands out the one shared table, with rows in the order written. TavoClose comes first, so a loop
// over a live connection that does not skip it loses the handle at once; the bare flag is false
// for it, for TavoReset and for TavoSelectMode(1). The lambdas capture nothing, which lets them
// convert to the plain function pointer in ApiCall, so a new row must keep its state in Outputs.
const std::vector<ApiCall> &ApiCalls()
{
    // The vector is built during start-up of the program, so initialisers of globals in other
    // source files must not rely on it being filled. After that the reference stays valid until
    // the program ends.
    return kCalls;
}

} // namespace reliability
