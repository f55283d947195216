/*
 * Maps handle numbers to objects through a fixed table under one lock. A root entry stands for a
 * connection, and a child entry stores the index of its parent, so it counts as valid only while
 * the parent's entry is in use. The first root reservation sets up the table and its lock; until
 * then the other functions refuse every handle without touching the lock.
 */
#include "handles.h"

#include "platform.h"
#include "tavolink.h"

#include <atomic>

namespace {

HandleEntry Handle[Tavo_HandleCount];
std::atomic<int> Initialized{0};
int32_t NextHandle = 0;
TavoLock lock;

// The table is set up by the first reservation; the function-local static
// makes that happen exactly once even when two threads open at the same time.
void SetUp()
{
    static const bool done = [] {
        Tavo_InitThreadLock(&lock);
        for (HandleEntry &e : Handle)
            e = {-1, nullptr, HandleKind_None};
        // Stored last, so that a thread which sees 1 through the acquire load in Ready also sees
        // the initialized lock and the emptied table.
        Initialized.store(1, std::memory_order_release);
        return true;
    }();
    (void)done;
}

bool IsValid(int32_t handle)
{
    // Handles count from 1 and the table from 0, so handle 5 is entry 4 and 0 is never a handle.
    if (handle < 1 || handle > Tavo_HandleCount)
        return false;
    const HandleEntry &e = Handle[handle - 1];
    if (e.Object == nullptr)
        return false;
    return e.Parent < 0 || Handle[e.Parent].Object != nullptr;
}

// Caller holds lock.
uint32_t Reserve(int32_t *handle, void *object, int32_t parent, HandleKind kind)
{
    if (object == nullptr)
        return Tavo_OutOfMemory;
    int32_t found = -1;
    // The search starts after the entry reserved last and then wraps to the front, so a freed
    // number is not handed out again at once. NextHandle may equal the table size; this loop then
    // does nothing and the next one covers the whole table.
    for (int32_t i = NextHandle; i < Tavo_HandleCount && found < 0; ++i)
        if (Handle[i].Object == nullptr)
            found = i;
    for (int32_t i = 0; i < NextHandle && found < 0; ++i)
        if (Handle[i].Object == nullptr)
            found = i;
    if (found < 0)
        return Tavo_OutOfMemory;
    NextHandle = found + 1;
    Handle[found] = {parent, object, kind};
    *handle = found + 1;
    return 0;
}

bool Ready()
{
    return Initialized.load(std::memory_order_acquire) != 0;
}

} // namespace

uint32_t Tavo_ReserveHandle(int32_t *handle, void *object)
{
    SetUp();
    TavoLockGuard guard(lock);
    return Reserve(handle, object, -1, HandleKind_Connection);
}

uint32_t Tavo_ReserveChildHandle(int32_t parent, int32_t *handle, void *object, HandleKind kind)
{
    if (!Ready())
        return Tavo_InvalidHandle;
    TavoLockGuard guard(lock);
    if (!IsValid(parent))
        return Tavo_InvalidHandle;
    return Reserve(handle, object, parent - 1, kind);
}

uint32_t Tavo_RetrieveHandlePtr(int32_t handle, void **object, HandleKind *kind)
{
    if (!Ready())
        return Tavo_InvalidHandle;
    TavoLockGuard guard(lock);
    if (!IsValid(handle))
        return Tavo_InvalidHandle;
    *object = Handle[handle - 1].Object;
    if (kind != nullptr)
        *kind = Handle[handle - 1].Kind;
    return 0;
}

uint32_t Tavo_FreeHandle(int32_t handle)
{
    if (!Ready())
        return Tavo_InvalidHandle;
    TavoLockGuard guard(lock);
    if (!IsValid(handle))
        return Tavo_InvalidHandle;
    const int32_t index = handle - 1;
    Handle[index] = {-1, nullptr, HandleKind_None};
    // Children go in the same hold of the lock; otherwise they would become valid again under the
    // next object that takes this entry.
    for (HandleEntry &e : Handle)
        if (e.Parent == index)
            e = {-1, nullptr, HandleKind_None};
    return 0;
}

uint32_t Tavo_RetrieveAndHold(int32_t handle, void **object, HandleKind *kind, void **root,
                              void (*hold)(void *root))
{
    if (!Ready())
        return Tavo_InvalidHandle;
    TavoLockGuard guard(lock);
    if (!IsValid(handle))
        return Tavo_InvalidHandle;
    const HandleEntry &e = Handle[handle - 1];
    *object = e.Object;
    *kind = e.Kind;
    *root = e.Parent < 0 ? e.Object : Handle[e.Parent].Object;
    // The callback runs with the table locked, so it must be short and must not call back into the
    // handle functions.
    hold(*root);
    return 0;
}
