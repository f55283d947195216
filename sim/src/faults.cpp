// Fault injection on the answers of the device model.
#include "emulator_impl.h"

namespace tavosim {

// Runs after the handler, so the model has already changed even when the answer is replaced or
// dropped. A fault for the command's own code wins over the one for all commands.
void Emulator::Impl::applyFaults(const Frame &f, detail::Session &s, Reply &r)
{
    ++s.commands;
    const CommandFault *fault = nullptr;
    if (auto it = faults.perCommand.find(f.code); it != faults.perCommand.end())
        fault = &it->second;
    else if (faults.all)
        fault = &*faults.all;
    if (fault) {
        if (fault->errorCode) {
            r.kind = Reply::Kind::Error;
            r.errorCode = *fault->errorCode;
            r.payload.clear();
            r.more.clear();
        }
        // Tested after the error code, so a fault with both set stays silent.
        if (fault->drop)
            r.kind = Reply::Kind::Silence;
        r.delay = fault->delay;
        r.staleFirst = fault->stale;
        r.chunkSize = fault->chunk;
        if (fault->badLength)
            r.lengthField = *fault->badLength;
    }
    // The limit is inclusive: with rstAfter 3 the third command is the first affected. A reset
    // wins over a FIN.
    if (faults.rstAfter > 0 && s.commands >= faults.rstAfter) {
        if (r.kind == Reply::Kind::Silence)
            r.kind = Reply::Kind::Rst;
        r.closeAfter = Reply::Close::Rst;
    } else if (faults.finAfter > 0 && s.commands >= faults.finAfter) {
        if (r.kind == Reply::Kind::Silence)
            r.kind = Reply::Kind::Fin;
        r.closeAfter = Reply::Close::Fin;
    }
}

} // namespace tavosim
