/*
 * Turns a handle into the connection behind it, plus the axis or port record for a child handle,
 * and refuses a handle of the wrong kind. The lookups only read the handle table, while the use
 * functions also raise the connection's Users count under the table's lock. A ConnectionUse
 * carries that count and gives it back on release.
 */
#include "exported.h"

#include "tavolink.h"

uint32_t Tavo_LookupConnection(int32_t handle, Connection **conn)
{
    void *object = nullptr;
    HandleKind kind = HandleKind_None;
    if (uint32_t r = Tavo_RetrieveHandlePtr(handle, &object, &kind))
        return r;
    if (kind != HandleKind_Connection)
        return Tavo_InvalidHandle;
    *conn = static_cast<Connection *>(object);
    return 0;
}

namespace {

template <class Ref>
uint32_t LookupChild(int32_t handle, HandleKind wanted, Connection **conn, const Ref **ref)
{
    void *object = nullptr;
    HandleKind kind = HandleKind_None;
    if (uint32_t r = Tavo_RetrieveHandlePtr(handle, &object, &kind))
        return r;
    if (kind != wanted)
        return Tavo_InvalidHandle;
    const auto *child = static_cast<const Ref *>(object);
    // The parent goes through the root lookup in turn, so a child whose ParentHandle does not name
    // a connection is refused and *ref stays unwritten.
    if (uint32_t r = Tavo_LookupConnection(child->ParentHandle, conn))
        return r;
    *ref = child;
    return 0;
}

} // namespace

uint32_t Tavo_LookupAxis(int32_t handle, Connection **conn, const AxisRef **axis)
{
    return LookupChild(handle, HandleKind_Axis, conn, axis);
}

uint32_t Tavo_LookupPort(int32_t handle, Connection **conn, const PortRef **port)
{
    return LookupChild(handle, HandleKind_Port, conn, port);
}

namespace {

void Hold(void *root)
{
    // Runs as the hold callback while the handle table is still locked.
    static_cast<Connection *>(root)->Users.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void ConnectionUse::Release()
{
    // Release order makes this user's writes visible to a thread that reads the lowered count with
    // acquire order.
    if (conn_ != nullptr)
        conn_->Users.fetch_sub(1, std::memory_order_release);
    conn_ = nullptr;
}

uint32_t Tavo_UseHandle(int32_t handle, HandleKind wanted, ConnectionUse &use, const void **object)
{
    // A use that is passed in again first gives back the connection it held, so no count is lost.
    use.Release();
    void *found = nullptr;
    void *root = nullptr;
    HandleKind kind = HandleKind_None;
    if (uint32_t r = Tavo_RetrieveAndHold(handle, &found, &kind, &root, Hold))
        return r;
    use.conn_ = static_cast<Connection *>(root);
    // The count is already raised here, so a wrong kind has to lower it again before the refusal.
    if (kind != wanted) {
        use.Release();
        return Tavo_InvalidHandle;
    }
    *object = found;
    return 0;
}

uint32_t Tavo_UseConnection(int32_t handle, ConnectionUse &use)
{
    const void *object = nullptr;
    return Tavo_UseHandle(handle, HandleKind_Connection, use, &object);
}

uint32_t Tavo_UseAxis(int32_t handle, ConnectionUse &use, const AxisRef **axis)
{
    const void *object = nullptr;
    const uint32_t r = Tavo_UseHandle(handle, HandleKind_Axis, use, &object);
    *axis = static_cast<const AxisRef *>(object);
    return r;
}

uint32_t Tavo_UsePort(int32_t handle, ConnectionUse &use, const PortRef **port)
{
    const void *object = nullptr;
    const uint32_t r = Tavo_UseHandle(handle, HandleKind_Port, use, &object);
    *port = static_cast<const PortRef *>(object);
    return r;
}
