// The process-wide handle table: handle numbers 1..8192 stand for
// connections (root entries) and for the axis and port records of a
// connection (child entries).
#pragma once

#include <cstdint>

inline constexpr int32_t Tavo_HandleCount = 8192;

// What an entry holds, so that a function given a handle of the wrong kind
// can refuse it.
enum HandleKind : int32_t {
    HandleKind_None = 0,
    HandleKind_Connection = 1,
    HandleKind_Axis = 2,
    HandleKind_Port = 3,
};

struct HandleEntry {
    int32_t Parent; // index of the parent entry, -1 for a root entry
    void *Object;   // null for a free entry
    HandleKind Kind;
};

uint32_t Tavo_ReserveHandle(int32_t *handle, void *object);
uint32_t Tavo_ReserveChildHandle(int32_t parent, int32_t *handle, void *object, HandleKind kind);
uint32_t Tavo_RetrieveHandlePtr(int32_t handle, void **object, HandleKind *kind = nullptr);
uint32_t Tavo_FreeHandle(int32_t handle);
// Looks a handle up like Tavo_RetrieveHandlePtr and, while the table is still
// locked, writes the object of the root entry it belongs to (its own for a
// root entry, its parent's for a child) to *root and runs hold(*root): an
// object that is held this way cannot be released between the lookup and
// the hold.
uint32_t Tavo_RetrieveAndHold(int32_t handle, void **object, HandleKind *kind, void **root,
                              void (*hold)(void *root));
