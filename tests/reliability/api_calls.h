// Every exported function that takes a handle, as one table of calls with
// plausible arguments and guarded caller buffers. The misuse tests run the
// table with bad handles and bad sizes; the transport fuzz target runs it
// against arbitrary device replies. Nothing here depends on GoogleTest.
#pragma once

#include "tavolink.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reliability {

// A caller's buffer on the heap between two guard areas, so that a write
// outside it is seen even without a sanitizer. The buffer itself starts
// filled with a pattern, so that "nothing was written" can be checked too.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size = 0);
    uint8_t *data() { return storage_.data() + kGuard; }
    char *text() { return reinterpret_cast<char *>(data()); }
    size_t size() const { return size_; }
    bool intact() const;    // both guards unchanged
    bool untouched() const; // the buffer still holds the fill pattern

    static constexpr size_t kGuard = 32;
    static constexpr uint8_t kGuardByte = 0xA5;
    static constexpr uint8_t kFillByte = 0x5C;

private:
    std::vector<uint8_t> storage_;
    size_t size_;
};

// Everything a call may write to. `text` and `bulk` take the caller-sized
// outputs (texts, echo, LCD record, packaged tables, FIFO entries); their
// sizes are what each call passes as the buffer size, unless `sizeArg`
// overrides it for the functions whose size argument is signed.
struct Outputs {
    Outputs(size_t textSize, size_t bulkSize);
    bool intact() const; // no guard of any buffer was hit

    GuardedBuffer text;
    GuardedBuffer bulk;
    GuardedBuffer mac{6};
    GuardedBuffer levels{16};
    GuardedBuffer info{24};
    GuardedBuffer handles{3 * sizeof(int32_t)};
    GuardedBuffer outputs{4 * sizeof(int32_t)};
    GuardedBuffer entries{2 * sizeof(ConnectionEntry)};
    bool overrideSize = false;
    int32_t sizeArg = 0;

    int32_t TextSize() const { return overrideSize ? sizeArg : static_cast<int32_t>(text.size()); }
    int32_t BulkSize() const { return overrideSize ? sizeArg : static_cast<int32_t>(bulk.size()); }

    // Scalar outputs.
    uint32_t u32[4] = {};
    int32_t i32[4] = {};
    uint16_t u16[4] = {};
    int16_t i16 = 0;
    int64_t i64[5] = {};
    void *field = nullptr;
};

enum class HandleKind { Connection, Axis, Port };

struct ApiCall {
    const char *name;
    HandleKind kind;
    // Safe on a bare connection over any stream: starts no thread and does
    // not close the connection. TavoClose, TavoReset and switching the
    // soft-realtime mode on are not.
    bool bare;
    uint32_t (*call)(int32_t handle, Outputs &out);
};

const std::vector<ApiCall> &ApiCalls();

} // namespace reliability
