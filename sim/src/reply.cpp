/*
 * Builds the replies that a handler can return; each factory starts from a default Reply and sets
 * only what its kind needs. clear() lets one object serve many requests without carrying settings
 * over.
 */
#include "tavosim/reply.h"

namespace tavosim {

Reply Reply::WithPayload(std::vector<uint8_t> bytes)
{
    Reply r;
    r.payload = std::move(bytes);
    return r;
}

Reply Reply::Packages(std::vector<std::vector<uint8_t>> packages)
{
    Reply r;
    // The first package becomes the payload and the rest follow in order; an empty list leaves the
    // default reply.
    if (!packages.empty()) {
        r.payload = std::move(packages.front());
        r.more.assign(std::make_move_iterator(packages.begin() + 1),
                      std::make_move_iterator(packages.end()));
    }
    return r;
}

Reply Reply::RawBytes(std::vector<uint8_t> bytes)
{
    Reply r;
    r.kind = Kind::Raw;
    r.payload = std::move(bytes);
    return r;
}

Reply Reply::ErrorFrame(uint32_t code)
{
    Reply r;
    r.kind = Kind::Error;
    r.errorCode = code;
    return r;
}

Reply Reply::NoAnswer()
{
    Reply r;
    r.kind = Kind::Silence;
    return r;
}

Reply Reply::CloseFin()
{
    Reply r;
    r.kind = Kind::Fin;
    return r;
}

Reply Reply::CloseRst()
{
    Reply r;
    r.kind = Kind::Rst;
    return r;
}

void Reply::clear()
{
    kind = Kind::Payload;
    // Clearing a vector keeps its capacity, so a reused reply can avoid new allocations.
    payload.clear();
    more.clear();
    errorCode = 0xC0000000u;
    delay = std::chrono::milliseconds(0);
    staleFirst = false;
    chunkSize = 0;
    chunkPause = std::chrono::milliseconds(2);
    lengthField.reset();
    closeAfter = Close::None;
}

} // namespace tavosim
