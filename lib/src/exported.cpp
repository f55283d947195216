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
