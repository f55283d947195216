// Where a field lies inside a FIFO entry, and how large the entries are.
#include "datafields.h"

#include "exported.h"
#include "tavolink.h"

namespace {

uint32_t GetFieldPtr(int32_t handle, void *entry, uint32_t group, uint32_t identifier, void **field,
                     int32_t *size, bool raw)
{
    if (group >= static_cast<uint32_t>(Tavo_FieldGroups) || identifier == 0 ||
        identifier > Tavo_MaxFieldIdentifier)
        return Tavo_ParamInvalid;
    ConnectionUse use;
    if (uint32_t r = Tavo_UseConnection(handle, use))
        return r;
    Connection *conn = use.Get();
    int32_t offset = 0;
    int32_t length = 0;
    {
        TavoLockGuard guard(conn->CommandLock);
        const FieldDefinition *f = Tavo_FindDataField(&conn->Layout, group, identifier);
        if (f != nullptr) {
            offset = raw ? f->RawOffset : f->ConvertedOffset;
            length = raw ? f->RawSize : f->ConvertedSize;
        }
    }
    if (length == 0) {
        *field = nullptr;
        *size = 0;
        return Tavo_FieldNotAvail;
    }
    // Only an address is computed; the entry itself is never touched, so any
    // address (null too) yields the field's offset.
    *field = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(entry) +
                                      static_cast<uintptr_t>(offset));
    *size = length;
    return 0;
}

uint32_t GetEntrySize(int32_t handle, int32_t *size, bool raw)
{
    ConnectionUse use;
    if (uint32_t r = Tavo_UseConnection(handle, use))
        return r;
    Connection *conn = use.Get();
    // Fixed since the connection was opened: read without a lock.
    *size = raw ? conn->Layout.RawEntrySize : conn->Layout.ConvertedEntrySize;
    return 0;
}

} // namespace

uint32_t TavoGetDataFieldPtr(int32_t handle, void *entry, uint32_t group, uint32_t identifier,
                             void **field, int32_t *size)
{
    return GetFieldPtr(handle, entry, group, identifier, field, size, false);
}

uint32_t TavoGetDataFieldPtrRaw(int32_t handle, void *entry, uint32_t group, uint32_t identifier,
                                void **field, int32_t *size)
{
    return GetFieldPtr(handle, entry, group, identifier, field, size, true);
}

uint32_t TavoSizeOfFIFOEntry(int32_t handle, int32_t *size)
{
    return GetEntrySize(handle, size, false);
}

uint32_t TavoSizeOfFIFOEntryRaw(int32_t handle, int32_t *size)
{
    return GetEntrySize(handle, size, true);
}
