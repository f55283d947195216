// What goes over the broker: the payloads of every topic and the checks of
// the commands. No library or broker calls here, so all of it is plain code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavobridge {

// One sample of the stream in the bridge's layout.
struct Sample {
    uint16_t trigger = 0;
    struct Axis {
        uint16_t status = 0;
        int64_t position = 0;
        uint32_t timestamp = 0;
        uint32_t analogue = 0;
    };
    std::array<Axis, 3> axes{};
};

// The binary form of a batch (all numbers little-endian):
//   header, 32 bytes: "TVS1", u16 header size (32), u16 record size (56),
//   u64 sequence number, u32 number of samples, u32 first and u32 last
//   device timestamp (axis 1), u16 flags (bit 0: samples were lost before
//   this batch on the way from the device), u16 zero;
//   then per sample: u16 trigger counter, and for axes 1-3 each u16 status,
//   i64 position (counts), u32 timestamp, u32 analogue word.
constexpr std::size_t kBatchHeaderSize = 32;
constexpr std::size_t kSampleRecordSize = 2 + 3 * (2 + 8 + 4 + 4);
constexpr uint16_t kBatchFlagLoss = 1;

std::string EncodeBatchBinary(uint64_t seq, const std::vector<Sample> &samples, bool loss);
std::string EncodeBatchJson(uint64_t seq, const std::vector<Sample> &samples, bool loss);

struct Identity {
    std::string serial, ident, firmware, interfaceVersion, address;
};

struct StateReport {
    bool online = false;
    std::string reason;          // why offline, or empty
    Identity identity;           // when online
    uint64_t droppedSamples = 0; // did not fit the queue while the broker was away
    uint64_t deviceLosses = 0;   // FIFO overflows reported by the library
    uint64_t reconnects = 0;     // device links opened after the first
    int64_t bridgeStart = 0;     // unix seconds; sequence numbers start at 1 then
};
std::string EncodeState(uint64_t seq, const StateReport &state);
// The last will: no sequence number (it is fixed before the connection).
std::string EncodeWill();

struct AxisPosition {
    uint16_t status = 0;
    int64_t counts = 0;
};
std::string EncodePosition(uint64_t seq, int64_t timeMs, const std::vector<AxisPosition> &axes);
std::string EncodeIo(uint64_t seq, int64_t timeMs, const std::array<int, 4> &inputs,
                     const std::array<int, 4> &outputs);

// The main display of an LCD record (bytes 5-16), as UTF-8 text.
std::optional<std::string> LcdText(const std::string &record);

// A command after its checks; the device sees only these.
struct KeyCommand {
    int32_t code;
};
struct OutputCommand {
    int32_t output;
    uint32_t level;
}; // output 1-4
struct ResetCommand {};
using Command = std::variant<KeyCommand, OutputCommand, ResetCommand>;

// The command of topic level `name` ("key", "output", "reset") with its
// payload, or the reason it is refused.
struct ParsedCommand {
    std::optional<Command> command;
    std::string error;
};
ParsedCommand ParseCommand(const std::string &name, const std::string &payload);

std::string EncodeReply(uint64_t seq, const std::string &command, bool ok, const std::string &text);

} // namespace tavobridge
