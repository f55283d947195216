// The compile-time checks of the command table's shape (the rows are in
// command_rows.h).
#include "command_table.h"

namespace {

constexpr int32_t kPayloadBytes = 1588; // a 1600-byte frame less its 12-byte header

constexpr bool sameText(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr const char *kEnumeratorNames[] = {
#define TAVO_COMMAND_NAME(name) #name,
    TAVO_COMMAND_NAMES(TAVO_COMMAND_NAME)
#undef TAVO_COMMAND_NAME
};
static_assert(sizeof kEnumeratorNames / sizeof kEnumeratorNames[0] == Cmd_Count);

constexpr int32_t naturalSize(int32_t type)
{
    switch (type) {
    case PT_U8:
        return 1;
    case PT_U16:
        return 2;
    case PT_U24:
        return 3;
    case PT_U32:
        return 4;
    case PT_Pos48:
        return 6;
    default:
        return 0;
    }
}

constexpr bool isZero(const ParamDescriptor &p)
{
    return p.Type == 0 && p.Offset == 0 && p.Size == 0 && p.Name == nullptr;
}

constexpr bool isPlaceholder(const ParamDescriptor &p)
{
    return p.Type == PT_Unused && p.Offset == 0 && p.Size == 0 && sameText(p.Name, "Unused");
}

// A used slot: a known type, the natural size for numbers, a fixed size or
// -1 for byte strings, and room for it inside the payload.
constexpr bool usedSlotFits(const ParamDescriptor &p)
{
    if (p.Name == nullptr || p.Offset < 0 || p.Offset >= kPayloadBytes)
        return false;
    if (p.Type == PT_Bytes)
        return p.Size == -1 || (p.Size > 0 && p.Offset + p.Size <= kPayloadBytes);
    int32_t natural = naturalSize(p.Type);
    return natural != 0 && p.Size == natural && p.Offset + p.Size <= kPayloadBytes;
}

// The used slots of one side, the placeholder of an empty side, zeros beyond.
template <int N>
constexpr bool sideIsWellFormed(const ParamDescriptor (&slots)[N], int32_t count)
{
    int32_t used = count < 0 ? 0 : count;
    if (used > N)
        return false;
    for (int32_t i = 0; i < used; ++i)
        if (!usedSlotFits(slots[i]))
            return false;
    int32_t firstZero = used;
    if (used == 0) {
        if (!isPlaceholder(slots[0]))
            return false;
        firstZero = 1;
    }
    for (int32_t i = firstZero; i < N; ++i)
        if (!isZero(slots[i]))
            return false;
    return true;
}

// Request parameters are written into one frame, so none may overlap another.
constexpr bool requestsDoNotOverlap(const CommandDescriptor &d)
{
    for (int32_t i = 0; i < d.RequestCount; ++i)
        for (int32_t j = i + 1; j < d.RequestCount; ++j) {
            const ParamDescriptor &a = d.Request[i];
            const ParamDescriptor &b = d.Request[j];
            if (a.Size < 0 || b.Size < 0) {
                // a variable field runs to the end of the frame: it must be the last one
                const ParamDescriptor &variable = a.Size < 0 ? a : b;
                const ParamDescriptor &other = a.Size < 0 ? b : a;
                if (other.Offset + (other.Size < 0 ? 1 : other.Size) > variable.Offset)
                    return false;
            } else if (a.Offset < b.Offset + b.Size && b.Offset < a.Offset + a.Size) {
                return false;
            }
        }
    return true;
}

constexpr bool rowIsWellFormed(int32_t index)
{
    const CommandDescriptor &d = Commands[index];
    if (!sameText(d.Name, kEnumeratorNames[index]) || d.Code == 0)
        return false;
    for (int32_t other = 0; other < index; ++other)
        if (Commands[other].Code == d.Code)
            return false;
    if (d.RequestCount < 0 || d.RequestCount > 8)
        return false;
    // Only the reset command goes without an answer.
    if (d.ReplyCount < (index == Cmd_ResetTavo ? -1 : 0) || d.ReplyCount > 16)
        return false;
    if (index == Cmd_ResetTavo && d.ReplyCount != -1)
        return false;
    return sideIsWellFormed(d.Request, d.RequestCount) && sideIsWellFormed(d.Reply, d.ReplyCount) &&
           requestsDoNotOverlap(d);
}

constexpr bool closingRecordIsEmpty()
{
    const CommandDescriptor &d = Commands[Cmd_Count];
    if (d.Name != nullptr || d.Code != 0 || d.RequestCount != 0 || d.ReplyCount != 0)
        return false;
    for (const ParamDescriptor &p : d.Request)
        if (!isZero(p))
            return false;
    for (const ParamDescriptor &p : d.Reply)
        if (!isZero(p))
            return false;
    return true;
}

constexpr int32_t firstMalformedRow()
{
    for (int32_t i = 0; i < Cmd_Count; ++i)
        if (!rowIsWellFormed(i))
            return i;
    return -1;
}

static_assert(Cmd_Count == 94);
static_assert(firstMalformedRow() == -1, "a row of Commands breaks the table's rules");
static_assert(closingRecordIsEmpty());

} // namespace
