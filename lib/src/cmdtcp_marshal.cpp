// Building request frames and taking replies apart, driven by the table
// Commands.
#include "cmdtcp.h"

#include "command_table.h"

#include <cstddef>
#include <cstring>
#include <new>

// Keeps the low 16 bits and drops the rest: 0x12345 is stored as 45 23. Writing byte by byte makes
// the wire order independent of the host's byte order and of the alignment of `p`.
void SetU16(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Each wider setter writes its low bytes through the narrower one and adds one byte on top, so
// exactly three bytes are touched here and four in SetU32.
void SetU24(uint8_t *p, uint32_t v)
{
    SetU16(p, v);
    p[2] = static_cast<uint8_t>(v >> 16);
}

void SetU32(uint8_t *p, uint32_t v)
{
    SetU24(p, v);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Writes the six low bytes of the value: a signed 48-bit count.
void SetPOS(uint8_t *p, int64_t value)
{
    // The unsigned form makes the shift below a plain bit move and carries negatives as two's
    // complement: -2 goes out as FE FF FF FF FF FF.
    const auto v = static_cast<uint64_t>(value);
    SetU32(p, static_cast<uint32_t>(v));
    SetU16(p + 4, static_cast<uint32_t>(v >> 32));
}

uint32_t GetU16(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

uint32_t GetU24(const uint8_t *p)
{
    return GetU16(p) | static_cast<uint32_t>(p[2]) << 16;
}

uint32_t GetU32(const uint8_t *p)
{
    return GetU24(p) | static_cast<uint32_t>(p[3]) << 24;
}

int64_t GetPOS(const uint8_t *p)
{
    uint64_t v = GetU32(p) | static_cast<uint64_t>(GetU16(p + 4)) << 32;
    // Bit 47 is the sign of the wire value, so it is copied into the upper 16 bits: FE FF FF FF FF
    // FF reads as 0x0000FFFFFFFFFFFE and becomes -2.
    if (p[5] & 0x80)
        v |= 0xFFFF000000000000ull;
    return static_cast<int64_t>(v);
}

// Reads 12 bytes unconditionally, so the caller must already hold a whole header. Assembling the
// fields from bytes keeps the result right on any host byte order.
FrameHeader GetFrameHeader(const uint8_t *frame)
{
    return {GetU32(frame + offsetof(FrameHeader, Code)),
            GetU32(frame + offsetof(FrameHeader, Length)),
            GetU32(frame + offsetof(FrameHeader, Counter))};
}

namespace {

bool ValidIndex(int32_t commandIndex)
{
    return commandIndex >= 0 && commandIndex < Cmd_Count;
}

// Whether `size` bytes from `pos` end within `limit`. Computed in 64 bits,
// so that a length or offset near 2^31 cannot wrap the sum below the limit.
bool FitsWithin(int64_t pos, int64_t size, int64_t limit)
{
    return pos + size <= limit;
}

} // namespace

uint32_t TCP_InitializeCommand(int32_t commandIndex, CommandBuffer **buffer)
{
    *buffer = nullptr;
    if (!ValidIndex(commandIndex))
        return Tavo_IllegalParameter;
    // The braces zero both frames, so a parameter that is never set goes out as zeros.
    // ResponseLength starts at 0, which makes TCP_GetParameter refuse reads until a matching reply
    // has arrived.
    auto *b = new (std::nothrow) CommandBuffer{};
    if (b == nullptr)
        return Tavo_OutOfMemory;
    b->CommandIndex = commandIndex;
    // A command without parameters is sent as the bare header. Its Length and Counter are filled
    // in by TCP_ExecuteCommand just before sending.
    b->RequestLength = Tavo_HeaderSize;
    SetU32(b->Request + offsetof(FrameHeader, Code), Commands[commandIndex].Code);
    *buffer = b;
    return 0;
}

uint32_t TCP_FreeCommand(CommandBuffer *buffer)
{
    delete buffer;
    return 0;
}

// The caller's variable for a number: a 32-bit word for the integer types,
// 64 bits for a 48-bit count. A variable of another size is refused, so that
// no read or write runs past it.
constexpr int32_t HeldSize(int32_t type)
{
    return type == PT_Pos48 ? int32_t{sizeof(int64_t)} : int32_t{sizeof(uint32_t)};
}

uint32_t TCP_SetParameter(CommandBuffer *buffer, int32_t index, const void *value, int32_t length)
{
    const CommandDescriptor &d = Commands[buffer->CommandIndex];
    if (index < 0 || index >= d.RequestCount)
        return Tavo_IllegalParameter;
    const ParamDescriptor &p = d.Request[index];
    // A table size of -1 marks a field as long as the caller's data; otherwise the row fixes the
    // size.
    const int32_t size = p.Size == -1 ? length : p.Size;
    const int32_t pos = p.Offset + Tavo_HeaderSize;
    if (size < 0 || length < 0 || !FitsWithin(pos, size, Tavo_FrameSize))
        return Tavo_IllegalParameter;
    if (p.Type != PT_Bytes && length != HeldSize(p.Type))
        return Tavo_IllegalParameter;
    uint8_t *at = buffer->Request + pos;
    const auto word = [&] {
        // Copying avoids any demand on the alignment or type of the caller's variable. The four
        // bytes are there because the length was checked against HeldSize above.
        uint32_t w = 0;
        std::memcpy(&w, value, sizeof w);
        return w;
    };
    switch (p.Type) {
    case PT_Bytes:
        // A fixed-size field takes at most its size; what is left out stays zero.
        std::memcpy(at, value, static_cast<size_t>(length < size ? length : size));
        break;
    case PT_U8:
        at[0] = static_cast<uint8_t>(word());
        break;
    case PT_U16:
        SetU16(at, word());
        break;
    case PT_U24:
        SetU24(at, word());
        break;
    case PT_U32:
        SetU32(at, word());
        break;
    case PT_Pos48: {
        int64_t v = 0;
        std::memcpy(&v, value, sizeof v);
        SetPOS(at, v);
        break;
    }
    default:
        return Tavo_IllegalParameter;
    }
    // The frame reaches to the furthest field set, so parameters may be set in any order. The
    // field's size counts, not the caller's length: 5 bytes given to a 16-byte field still extend
    // the frame by all 16.
    if (pos + size > buffer->RequestLength)
        buffer->RequestLength = pos + size;
    return 0;
}

uint32_t TCP_GetParameter(CommandBuffer *buffer, int32_t index, void *destination, int32_t length,
                          int32_t extraOffset)
{
    const CommandDescriptor &d = Commands[buffer->CommandIndex];
    // A command without an answer has a negative ReplyCount, so every index is refused for it.
    if (index < 0 || index >= d.ReplyCount)
        return Tavo_IllegalParameter;
    const ParamDescriptor &p = d.Reply[index];
    const int32_t size = p.Size == -1 ? length : p.Size;
    // Widened before adding, since a large `extraOffset` would overflow a 32-bit sum before the
    // check could see it.
    const int64_t pos = int64_t{p.Offset} + Tavo_HeaderSize + extraOffset;
    // The limit is the received length, not the buffer's size, because bytes beyond it may be left
    // from other frames. A 4-byte field at offset 4 with `extraOffset` 8 starts at 24 and needs a
    // reply of at least 28 bytes.
    if (size < 0 || length < 0 || extraOffset < 0 || !FitsWithin(pos, size, buffer->ResponseLength))
        return Tavo_IllegalParameter;
    if (p.Type != PT_Bytes && length != HeldSize(p.Type))
        return Tavo_IllegalParameter;
    const uint8_t *at = buffer->Response + pos;
    uint32_t word = 0;
    switch (p.Type) {
    case PT_Bytes:
        // When the caller's room exceeds the field, the rest of `destination` is left as it was.
        std::memcpy(destination, at, static_cast<size_t>(length < size ? length : size));
        return 0;
    case PT_U8:
        word = at[0];
        break;
    case PT_U16:
        word = GetU16(at);
        break;
    case PT_U24:
        word = GetU24(at);
        break;
    case PT_U32:
        word = GetU32(at);
        break;
    case PT_Pos48: {
        const int64_t v = GetPOS(at);
        std::memcpy(destination, &v, sizeof v);
        return 0;
    }
    default:
        return Tavo_IllegalParameter;
    }
    // Narrow fields are widened with zeros and fill the caller's whole 32-bit variable: a byte FF
    // arrives as 255, never as -1.
    std::memcpy(destination, &word, sizeof word);
    return 0;
}
