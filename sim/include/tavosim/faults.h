// Faults that an emulated device can be told to make.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tavosim {

// What goes wrong with the answer to one command.
struct CommandFault {
    std::chrono::milliseconds delay{0}; // answer late
    bool drop = false;                  // no answer
    bool stale = false;                 // a copy with counter - 1 first
    std::size_t chunk = 0;              // answer in pieces of this many bytes
    std::optional<uint32_t> errorCode;  // error frame (0xC0000000, 0xC0000001) instead
    std::optional<uint32_t> badLength;  // this Length field in the answer's header
};

struct Faults {
    std::map<uint32_t, CommandFault> perCommand; // by command code
    std::optional<CommandFault> all;             // every command without its own entry
    // Each connection is reset (RST) or closed (FIN) after it has been
    // answered this many commands (0: never).
    uint64_t rstAfter = 0;
    uint64_t finAfter = 0;
    // Stream: a rate of its own instead of one datagram per trigger (per second, 0: off),
    // and every n-th datagram dropped, sent twice, sent with a wrong size, or
    // sent from another address (0: never).
    double streamRate = 0;
    uint32_t dropEvery = 0;
    uint32_t duplicateEvery = 0;
    uint32_t wrongSizeEvery = 0;
    std::size_t wrongSize = 49;
    uint32_t wrongSenderEvery = 0;
    std::string wrongSenderAddress; // empty: a fresh unique loopback address
};

} // namespace tavosim
