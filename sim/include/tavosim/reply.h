// What a device does with one request: the answer and how it is delivered.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavosim {

struct Reply {
    enum class Kind : uint8_t {
        Payload, // frame {code | 0x80000000, 12 + n, counter}; `more` follow with counter + k
        Raw,     // `payload` is put on the stream verbatim (may hold several frames or garbage)
        Error,   // frame {errorCode, 12, counter}
        Silence, // no answer at all
        Fin,     // orderly close of the connection instead of an answer
        Rst,     // reset (SO_LINGER 0) of the connection instead of an answer
    };
    enum class Close : uint8_t { None, Fin, Rst };

    Kind kind = Kind::Payload;
    std::vector<uint8_t> payload;
    // Further packages of a packaged answer: the k-th (from 1) carries the
    // request's counter + k.
    std::vector<std::vector<uint8_t>> more;
    uint32_t errorCode = 0xC0000000u;
    std::chrono::milliseconds delay{0}; // wait this long before answering
    bool staleFirst = false;            // first send the first frame with counter - 1
    std::size_t chunkSize = 0;          // > 0: send in pieces of this many bytes
    std::chrono::milliseconds chunkPause{2};
    std::optional<uint32_t> lengthField; // overrides Length of the first frame (bad-length fault)
    Close closeAfter = Close::None;      // what happens to the connection after the answer

    static Reply WithPayload(std::vector<uint8_t> bytes);
    static Reply Packages(std::vector<std::vector<uint8_t>> packages);
    static Reply RawBytes(std::vector<uint8_t> bytes);
    static Reply ErrorFrame(uint32_t code = 0xC0000000u);
    static Reply NoAnswer();
    static Reply CloseFin();
    static Reply CloseRst();

    // Modifiers, chainable: Reply::WithPayload({0}).after(50ms).chunked(3)
    Reply &after(std::chrono::milliseconds d)
    {
        delay = d;
        return *this;
    }
    Reply &stale()
    {
        staleFirst = true;
        return *this;
    }
    Reply &chunked(std::size_t n, std::chrono::milliseconds pause = std::chrono::milliseconds(2))
    {
        chunkSize = n;
        chunkPause = pause;
        return *this;
    }
    Reply &withLength(uint32_t length)
    {
        lengthField = length;
        return *this;
    }
    Reply &thenClose(Close c)
    {
        closeAfter = c;
        return *this;
    }

    // Back to a plain empty payload answer, keeping the capacity of the buffers.
    void clear();
};

} // namespace tavosim
