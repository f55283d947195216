// The frame of the device's TCP command protocol, seen from the device.
//
// Every message in both directions is a 12-byte header of three
// little-endian u32 words (Code, Length, Counter) followed by the payload;
// Length counts the header too. A reply carries the request's code with bit
// 31 set and the request's counter; the error replies carry 0xC0000000 (the
// command is not supported) or 0xC0000001 (access refused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavosim {

inline constexpr uint32_t kHeaderSize = 12;
inline constexpr uint32_t kMaxFrameSize = 1600;
inline constexpr uint32_t kMaxPayload = kMaxFrameSize - kHeaderSize;
inline constexpr uint32_t kReplyBit = 0x80000000u;
inline constexpr uint32_t kErrorNotSupported = 0xC0000000u;
inline constexpr uint32_t kErrorAccessDenied = 0xC0000001u;
inline constexpr uint16_t kCommandPort = 1050;

struct Frame {
    uint32_t code = 0;
    uint32_t length = 0; // as the header says: 12 + payload
    uint32_t counter = 0;
    std::vector<uint8_t> payload;
};

// Little-endian field access; Get* read past the end as zero.
void PutU16(std::vector<uint8_t> &out, uint32_t value);
void PutU32(std::vector<uint8_t> &out, uint32_t value);
void PutPos48(std::vector<uint8_t> &out, int64_t value);
uint32_t GetU16(const std::vector<uint8_t> &in, std::size_t offset);
uint32_t GetU32(const std::vector<uint8_t> &in, std::size_t offset);
int64_t GetPos48(const std::vector<uint8_t> &in, std::size_t offset);

// Appends one whole frame {code, 12 + payload size, counter} to `out`.
void AppendFrame(std::vector<uint8_t> &out, uint32_t code, uint32_t counter, const uint8_t *payload,
                 std::size_t size);
inline void AppendFrame(std::vector<uint8_t> &out, uint32_t code, uint32_t counter,
                        const std::vector<uint8_t> &payload)
{
    AppendFrame(out, code, counter, payload.data(), payload.size());
}
std::vector<uint8_t> EncodeFrame(const Frame &frame);

// Decodes the frame at the start of `data`. Returns the number of bytes it
// takes, 0 when more bytes are needed. A Length below 12 or above 1600
// cannot be a frame: `bad` is set then and 0 returned.
std::size_t DecodeFrame(const uint8_t *data, std::size_t size, Frame &frame, bool &bad);

} // namespace tavosim
