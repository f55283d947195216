// The reassembly of packaged table reads: packages in any order, repeated,
// missing, misnumbered, with any data status, count and length, some with a
// stale counter or a wrong code, and buffers of any size.
//
// Input: [read function] [buffer size] then per package 5 bytes
// [kind] [status] [number] [count] [data length / 8] followed by nothing: the
// data bytes are generated. kind: bits 0-1 0 right counter, 1 stale counter,
// 2 wrong code, 3 raw garbage byte; bit 2 a length field off by one.
#include "bare_connection.h"

#include "cmdtcp.h"
#include "tavolink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Read {
    uint32_t Code;
    bool PerAxis;
    uint32_t (*Call)(int32_t, uint8_t *, int32_t, int32_t *);
};

const Read kReads[] = {
    {1561, false, TavoGet_SPC_Value},
    {1562, true, TavoGet_MeasSerie_Value},
    {1557, false, TavoGet_ParameterList},
    {1559, true, TavoGet_ErrorCompTable},
};

constexpr int32_t kSizes[] = {0, 1, 1399, 1400, 1401, 2800, 2801, 4200, 4201, 238000};

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const Read &read = kReads[data[0] % 4];
    const int32_t bufferSize = kSizes[data[1] % std::size(kSizes)];
    std::vector<uint8_t> stream;
    uint32_t counter = 0;
    for (size_t at = 2; at + 5 <= size; at += 5) {
        const uint8_t kind = data[at];
        const size_t dataLength = std::min<size_t>(data[at + 4] * 8u, Tavo_MaxPayload - 4);
        if ((kind & 3) == 3) {
            stream.push_back(data[at + 1]);
            continue;
        }
        std::vector<uint8_t> payload = {0, data[at + 1], data[at + 2], data[at + 3]};
        for (size_t i = 0; i < dataLength; ++i)
            payload.push_back(static_cast<uint8_t>(i * 7 + data[at + 2]));
        const uint32_t code = (kind & 3) == 2 ? read.Code + 1 : read.Code;
        Put32(stream, code | Tavo_ReplyBit);
        Put32(stream, static_cast<uint32_t>(12 + payload.size() + ((kind & 4) ? 1 : 0)));
        Put32(stream, (kind & 3) == 1 ? counter - 1 : counter);
        stream.insert(stream.end(), payload.begin(), payload.end());
        if ((kind & 3) == 0)
            ++counter;
    }

    tavofuzz::BareConnection &bare = tavofuzz::TheConnection();
    const int32_t handle = read.PerAxis ? bare.Axes[data[0] / 4 % 3] : bare.Handle;
    std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize) + 64, 0xA5);
    int32_t length = -1;
    tavofuzz::ResetLinkState(bare);
    const int device = tavofuzz::AttachStream(bare, stream.data(), stream.size());
    const uint32_t result = read.Call(handle, buffer.data(), bufferSize, &length);
    tavofuzz::DetachStream(bare, device);

    for (size_t i = static_cast<size_t>(bufferSize); i < buffer.size(); ++i)
        if (buffer[i] != 0xA5) {
            std::fprintf(stderr, "packaged read wrote past the caller's buffer\n");
            std::abort();
        }
    // A joined answer is whole packages of 1400 bytes; a success fits the
    // buffer with room to spare, a cut answer ends with a zero.
    if (result == 0 && (length % 1400 != 0 || length <= 0 || length >= bufferSize)) {
        std::fprintf(stderr, "packaged read succeeded with length %d for a buffer of %d\n", length,
                     bufferSize);
        std::abort();
    }
    if (result == Tavo_BufferTooSmall && bufferSize > 0 && buffer[bufferSize - 1] != 0) {
        std::fprintf(stderr, "a cut packaged read is not terminated\n");
        std::abort();
    }
    return 0;
}
