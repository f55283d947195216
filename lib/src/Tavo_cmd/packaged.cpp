#include "Tavo_cmd/packaged.h"

#include "Tavo_cmd/channel.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// A reply package: [not examined, data status, number from 1, number of
// packages, up to 1400 data bytes]. A request package: the list's bytes
// followed by one zero byte.
constexpr int32_t kPackageHeader = 4;
constexpr int32_t kPackageData = 1400;
constexpr int32_t kMaxPackagePayload = 1500;
constexpr uint32_t kMaxPackages = 170;

constexpr uint8_t kStatusNoChannel = 2;

// The working storage of one read, on the heap (about 240 kB): the data of
// each package in the slot of its number, so that the slots in order are the
// joined answer; data a package did not carry stay zero.
struct PackageStore {
    uint8_t Data[kMaxPackages * kPackageData];
    bool Received[kMaxPackages];
    uint32_t ReceivedCount;
};

// Takes the package in the command's reply into its slot. The number must lie
// within the announced count; a payload beyond the layout is not taken.
template <CommandIndex C>
uint32_t StorePackage(CommandFor<C> &cmd, int32_t payload, uint32_t total, PackageStore &store)
{
    if (payload < 3 || payload > kMaxPackagePayload)
        return Tavo_InvalidResponse;
    uint8_t number = 0;
    if (uint32_t r = cmd.GetOnlyBytes(&number, 1, 2))
        return r;
    if (number < 1 || number > total)
        return Tavo_InvalidResponse;
    const int32_t carried = payload > kPackageHeader ? payload - kPackageHeader : 0;
    const int32_t taken = carried < kPackageData ? carried : kPackageData;
    uint8_t *slot = store.Data + (number - 1) * kPackageData;
    if (taken > 0)
        if (uint32_t r = cmd.GetOnlyBytes(slot, taken, kPackageHeader))
            return r;
    std::memset(slot + taken, 0, static_cast<size_t>(kPackageData - taken));
    if (!store.Received[number - 1]) {
        store.Received[number - 1] = true;
        ++store.ReceivedCount;
    }
    return 0;
}

// A read that ends before all announced packages arrived leaves the rest on
// the stream, carrying the counters that the next exchanges would use: one of
// them could be taken as the answer to a later request. Moving the counter
// past the announced packages makes them stale, so the transport passes them
// over. Counters run on modulo 2^32 like the device's counter field, so the
// distance from the first package, not the counter's value, tells whether
// the read stopped short of the announced count.
void SkipAnnouncedCounters(Connection &conn, uint32_t first, uint32_t total)
{
    const uint32_t used = static_cast<uint32_t>(conn.Counter) - first;
    if (used < total)
        conn.Counter = static_cast<int32_t>(first + total);
}

// A read of one axis's data sends Channel = axis + 1; its data status 2 is a
// missing axis.
template <CommandIndex C>
constexpr bool kPerAxis = Commands[C].RequestCount > 0;

template <CommandIndex C>
uint32_t NoData(uint8_t status)
{
    return kPerAxis<C> && status == kStatusNoChannel ? Tavo_InvChannel : Tavo_NoData;
}

template <CommandIndex C>
uint32_t ReadPackaged(Connection &conn, int32_t axis, uint8_t *buffer, int32_t size,
                      int32_t *length)
{
    *length = 0;
    std::unique_ptr<PackageStore> store(new (std::nothrow) PackageStore{});
    if (!store)
        return Tavo_OutOfMemory;
    CommandFor<C> cmd(conn);
    if constexpr (kPerAxis<C>)
        cmd.template Set<"Channel">(Tavo_Channel(axis));
    if (uint32_t r = cmd.Execute(length))
        return r;
    if (*length < 2 || *length > kMaxPackagePayload)
        return Tavo_InvalidResponse;
    uint8_t head[kPackageHeader] = {};
    if (uint32_t r = cmd.GetOnlyBytes(head, *length < kPackageHeader ? *length : kPackageHeader))
        return r;
    if (head[1] != 0)
        return NoData<C>(head[1]);
    const uint32_t total = head[3];
    if (*length < kPackageHeader || total < 1 || total > kMaxPackages)
        return Tavo_InvalidResponse;
    // The device numbers the packages of one answer with consecutive
    // counters; each receive takes the next one.
    const uint32_t first = static_cast<uint32_t>(conn.Counter) - 1u;
    for (;;) {
        uint32_t r = StorePackage(cmd, *length, total, *store);
        if (r == 0 && store->ReceivedCount == total)
            break;
        if (r == 0)
            r = cmd.ExecuteNext(length);
        if (r != 0) {
            SkipAnnouncedCounters(conn, first, total);
            return r;
        }
    }
    const int32_t joined = static_cast<int32_t>(total) * kPackageData;
    *length = joined;
    if (size > joined) {
        std::memcpy(buffer, store->Data, static_cast<size_t>(joined));
        return 0;
    }
    // Too small: as much as fits with a closing zero; *length tells the room
    // a retry needs (joined + 1). A buffer of no size gets nothing.
    if (size > 0) {
        std::memcpy(buffer, store->Data, static_cast<size_t>(size - 1));
        buffer[size - 1] = 0;
    }
    return Tavo_BufferTooSmall;
}

// List names the row's byte-string parameter.
template <CommandIndex C, ParamName List>
uint32_t WritePackaged(Connection &conn, uint32_t refused, const uint8_t *list, uint32_t length)
{
    if (uint32_t r = Tavo_CheckPackagedList(list, length))
        return r;
    const uint32_t used = Tavo_PackagedListLength(list, length);
    // The list and one closing zero, in packages of 1401 bytes at most: a list
    // of a multiple of 1400 bytes is followed by a package of the zero alone,
    // so that every package announced is sent.
    const uint32_t total = used / kPackageData + 1;
    for (uint32_t k = 1; k <= total; ++k) {
        const uint32_t from = (k - 1) * kPackageData;
        const uint32_t rest = used - from;
        const uint32_t count = rest < kPackageData ? rest : kPackageData;
        uint8_t package[kPackageData + 1];
        if (count > 0)
            std::memcpy(package, list + from, count);
        package[count] = 0;
        CommandFor<C> cmd(conn);
        cmd.template Set<"ActualPackage">(k)
            .template Set<"NumberPackage">(total)
            .template SetBytes<List>(package, static_cast<int32_t>(count + 1));
        uint32_t status = 0;
        if (uint32_t r = Tavo_ExecuteForValue(cmd, &status))
            return r;
        if (status != 0)
            return refused;
    }
    return 0;
}

} // namespace

uint32_t TavoCmd_Get_SPC_Value(Connection &conn, uint8_t *buffer, int32_t size, int32_t *length)
{
    return ReadPackaged<Cmd_Get_SPC_Value>(conn, 0, buffer, size, length);
}

uint32_t TavoCmd_Get_MeasSerie_Value(Connection &conn, int32_t axis, uint8_t *buffer, int32_t size,
                                     int32_t *length)
{
    return ReadPackaged<Cmd_Get_MeasSerie_Value>(conn, axis, buffer, size, length);
}

uint32_t TavoCmd_Get_ParameterList(Connection &conn, uint8_t *buffer, int32_t size, int32_t *length)
{
    return ReadPackaged<Cmd_Get_ParameterList>(conn, 0, buffer, size, length);
}

uint32_t TavoCmd_Get_ErrorCompTable(Connection &conn, int32_t axis, uint8_t *buffer, int32_t size,
                                    int32_t *length)
{
    return ReadPackaged<Cmd_Get_ErrorCompTable>(conn, axis, buffer, size, length);
}

uint32_t Tavo_PackagedListLength(const uint8_t *list, uint32_t length)
{
    if (length < 2)
        return length;
    const void *mark = std::memchr(list + 1, '#', length - 1);
    if (mark == nullptr)
        return length;
    return static_cast<uint32_t>(static_cast<const uint8_t *>(mark) - list) + 1;
}

uint32_t Tavo_CheckPackagedList(const uint8_t *list, uint32_t length)
{
    return Tavo_PackagedListLength(list, length) > Tavo_MaxPackagedList ? Tavo_ParamInvalid : 0;
}

uint32_t TavoCmd_Set_ParameterList(Connection &conn, const uint8_t *list, uint32_t length)
{
    return WritePackaged<Cmd_Set_ParameterList, "ParameterList">(conn, Tavo_InvParamList, list,
                                                                 length);
}

uint32_t TavoCmd_Set_ErrorCompTable(Connection &conn, const uint8_t *table, uint32_t length)
{
    return WritePackaged<Cmd_Set_ErrorCompTable, "CompTable">(conn, Tavo_InvCmpTable, table,
                                                              length);
}
