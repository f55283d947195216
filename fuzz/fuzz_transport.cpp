// The reply side of the command transport: any bytes the device may send on
// the command socket, in answer to any exported function that runs commands.
//
// Input: [function] [axis or port] [buffer sizes] [bytes from the device...]
// The bytes are the whole stream the device sends; after them it closes its
// side. Every function must return without writing outside the caller's
// buffers, leave a valid link status and never wait on the ended stream.
// (The result itself may be any code: a 32-bit status word of the device
// is handed on unchanged, whatever it holds.)
#include "../tests/reliability/api_calls.h"
#include "bare_connection.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using reliability::ApiCall;
using reliability::HandleKind;

// The functions that run safely on the bare connection, without those that
// only make handles (they would fill the handle table).
const std::vector<const ApiCall *> &Calls()
{
    static const std::vector<const ApiCall *> calls = [] {
        std::vector<const ApiCall *> v;
        for (const ApiCall &c : reliability::ApiCalls()) {
            const std::string name = c.name;
            if (c.bare && name != "TavoGetAxis" && name != "TavoGetIO")
                v.push_back(&c);
        }
        return v;
    }();
    return calls;
}

// Caller buffer sizes around the limits the functions care about.
constexpr size_t kBulkSizes[] = {0, 1, 47, 48, 100, 1400, 1401, 4200, 4201, 1588};

[[noreturn]] void Broken(const ApiCall &call, const char *what)
{
    std::fprintf(stderr, "%s: %s\n", call.name, what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const ApiCall &call = *Calls()[data[0] % Calls().size()];
    tavofuzz::BareConnection &bare = tavofuzz::TheConnection();
    int32_t handle = bare.Handle;
    if (call.kind == HandleKind::Axis)
        handle = bare.Axes[data[1] % 3];
    else if (call.kind == HandleKind::Port)
        handle = bare.Ports[data[1] % 8];
    reliability::Outputs out(data[2] & 0x3F, kBulkSizes[(data[2] >> 4) % std::size(kBulkSizes)]);

    tavofuzz::ResetLinkState(bare);
    const int device = tavofuzz::AttachStream(bare, data + 3, size - 3);
    call.call(handle, out);
    const int32_t status = bare.Conn->Link.LinkStatus;
    tavofuzz::DetachStream(bare, device);

    if (!out.intact())
        Broken(call, "wrote outside a caller's buffer");
    if (status < LinkStatus_Ok || status > LinkStatus_Error)
        Broken(call, "left an invalid link status");
    return 0;
}
