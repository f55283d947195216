/*
 * Converts between frames and little-endian bytes. A frame is a header of three 32-bit fields,
 * code, total length and counter, followed by the payload; the length includes the header. The Put
 * functions append to a vector, and the Get functions read missing bytes as zero.
 */
#include "tavosim/frame.h"

#include <cstring>

namespace tavosim {

// Keeps the low 16 bits: 0x12345 is written as 45 23.
void PutU16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutPos48(std::vector<uint8_t> &out, int64_t value)
{
    const auto v = static_cast<uint64_t>(value);
    for (int i = 0; i < 6; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Goes from the highest byte down, shifting as it goes. A payload holding only 05 reads as 5 at
// any width.
static uint64_t GetLE(const std::vector<uint8_t> &in, std::size_t offset, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        const std::size_t at = offset + static_cast<std::size_t>(i);
        v = (v << 8) | (at < in.size() ? in[at] : 0u);
    }
    return v;
}

uint32_t GetU16(const std::vector<uint8_t> &in, std::size_t offset)
{
    return static_cast<uint32_t>(GetLE(in, offset, 2));
}

uint32_t GetU32(const std::vector<uint8_t> &in, std::size_t offset)
{
    return static_cast<uint32_t>(GetLE(in, offset, 4));
}

int64_t GetPos48(const std::vector<uint8_t> &in, std::size_t offset)
{
    uint64_t v = GetLE(in, offset, 6);
    // Bit 47 is the sign, so it is copied into the upper 16 bits: six FF bytes give -1.
    if (v & (uint64_t{1} << 47))
        v |= 0xFFFF000000000000ull;
    return static_cast<int64_t>(v);
}

static void StoreU32(uint8_t *at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

static uint32_t LoadU32(const uint8_t *at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// The payload must not point into out, because the resize may move its storage.
void AppendFrame(std::vector<uint8_t> &out, uint32_t code, uint32_t counter, const uint8_t *payload,
                 std::size_t size)
{
    const std::size_t start = out.size();
    out.resize(start + kHeaderSize + size);
    uint8_t *at = out.data() + start;
    StoreU32(at, code);
    StoreU32(at + 4, static_cast<uint32_t>(kHeaderSize + size));
    StoreU32(at + 8, counter);
    if (size)
        std::memcpy(at + kHeaderSize, payload, size);
}

std::vector<uint8_t> EncodeFrame(const Frame &frame)
{
    std::vector<uint8_t> out;
    AppendFrame(out, frame.code, frame.counter, frame.payload);
    return out;
}

// Returns the bytes consumed. A result of 0 means more data is needed, or, with bad set, that the
// length field is out of range; frame is then untouched.
std::size_t DecodeFrame(const uint8_t *data, std::size_t size, Frame &frame, bool &bad)
{
    bad = false;
    if (size < kHeaderSize)
        return 0;
    const uint32_t length = LoadU32(data + 4);
    if (length < kHeaderSize || length > kMaxFrameSize) {
        bad = true;
        return 0;
    }
    if (size < length)
        return 0;
    frame.code = LoadU32(data);
    frame.length = length;
    frame.counter = LoadU32(data + 8);
    frame.payload.assign(data + kHeaderSize, data + length);
    return length;
}

} // namespace tavosim
