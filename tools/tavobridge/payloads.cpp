/*
 * Builds outgoing payloads as strings and turns incoming command text into checked values, keeping
 * no state between calls. The encoders write either a fixed little-endian layout through Put or
 * JSON through nlohmann::json. In the other direction ParseCommand picks a parser by the command's
 * name. The parser checks the JSON shape first, then the type and range of the values, and returns
 * either a command with an empty error or, through Refuse, no command and the reason. Malformed
 * JSON ends as such a refusal, not as an exception.
 */
#include "payloads.h"

#include <cstring>

#include <nlohmann/json.hpp>

namespace tavobridge {

namespace {

using nlohmann::json;

// Appends sizeof(T) bytes, lowest first, whatever the host's byte order. Callers name T because it
// alone fixes the field's width: Put<uint16_t>(out, 56) adds 38 00.
template <class T>
void Put(std::string &out, T value)
{
    // Widening to uint64_t before the shift keeps the two's complement bits of a negative
    // position: an int64_t of -2 goes out as FE and seven FF bytes.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>(static_cast<uint64_t>(value) >> (8 * i) & 0xFF));
}

struct KeyName {
    const char *name;
    int32_t code;
};
// The keypad's keys; digits 0-9 are their own codes.
constexpr KeyName kKeys[] = {
    {"clear", 10}, {"minus", 11}, {"point", 12}, {"leave", 13}, {"enter", 14}, {"up", 15},
    {"down", 16},  {"soft1", 17}, {"soft2", 18}, {"soft3", 19}, {"soft4", 20},
};
// Must equal the highest code in kKeys: ParseKey takes it as the upper bound for numeric codes,
// and its usage text repeats the range.
constexpr int32_t kLastKey = 20;

// Case matters, and only a single digit counts as a number: "7" gives 7 and "soft1" gives 17,
// while "14" and "Enter" give nothing.
std::optional<int32_t> KeyByName(const std::string &name)
{
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return name[0] - '0';
    for (const KeyName &k : kKeys)
        if (name == k.name)
            return k.code;
    return std::nullopt;
}

ParsedCommand Refuse(const std::string &text)
{
    return {std::nullopt, text};
}

ParsedCommand ParseKey(const std::string &payload)
{
    const std::string usage =
        "; send {\"key\": \"enter\"} or {\"key\": 14} (codes 0-20, names 0-9, "
        "clear, minus, point, leave, enter, up, down, soft1-soft4)";
    // With exceptions switched off, a syntax error yields a discarded value, which has to be
    // tested before the members are read.
    json j = json::parse(payload, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.size() != 1 || !j.contains("key"))
        return Refuse("a key command is a JSON object with the one member \"key\"" + usage);
    const json &key = j["key"];
    if (key.is_number_integer()) {
        const int64_t code = key.get<int64_t>();
        if (code < 0 || code > kLastKey)
            return Refuse("key code " + std::to_string(code) + " is no key of the device" + usage);
        return {KeyCommand{static_cast<int32_t>(code)}, ""};
    }
    if (key.is_string()) {
        if (auto code = KeyByName(key.get<std::string>()))
            return {KeyCommand{*code}, ""};
        return Refuse("'" + key.get<std::string>() + "' is no key name" + usage);
    }
    // Reached by the remaining JSON types, among them 14.0, which is a floating-point number and
    // not an integer.
    return Refuse("\"key\" must be a code or a name" + usage);
}

ParsedCommand ParseOutput(const std::string &payload)
{
    const std::string usage = "; send {\"output\": 1, \"level\": 1} (outputs 1-4, levels 0 and 1)";
    json j = json::parse(payload, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.size() != 2 || !j.contains("output") ||
        !j.contains("level"))
        return Refuse(
            "an output command is a JSON object with the members \"output\" and \"level\"" + usage);
    const json &o = j["output"];
    const json &l = j["level"];
    // The type test must come first, since get<int64_t>() throws on a string. Once both ranges
    // hold, the narrowing casts below cannot lose anything.
    if (!o.is_number_integer() || o.get<int64_t>() < 1 || o.get<int64_t>() > 4)
        return Refuse("\"output\" must be 1, 2, 3 or 4" + usage);
    if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() > 1)
        return Refuse("\"level\" must be 0 or 1" + usage);
    return {OutputCommand{static_cast<int32_t>(o.get<int64_t>()),
                          static_cast<uint32_t>(l.get<int64_t>())},
            ""};
}

ParsedCommand ParseReset(const std::string &payload)
{
    // Empty text is not valid JSON, so {} takes its place. An object with members is refused, not
    // ignored.
    json j = json::parse(payload.empty() ? "{}" : payload, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.empty())
        return Refuse("a reset command has an empty payload or {}");
    return {ResetCommand{}, ""};
}

} // namespace

std::string EncodeBatchBinary(uint64_t seq, const std::vector<Sample> &samples, bool loss)
{
    std::string out;
    // The fields below add up to 4+2+2+8+4+4+4+2+2 = 32 bytes and a record to 2 + 3 * 18 = 56, so
    // two samples make 144 bytes. Adding or resizing a field means changing the size constants
    // too.
    out.reserve(kBatchHeaderSize + samples.size() * kSampleRecordSize);
    out += "TVS1";
    Put<uint16_t>(out, kBatchHeaderSize);
    Put<uint16_t>(out, kSampleRecordSize);
    Put<uint64_t>(out, seq);
    Put<uint32_t>(out, static_cast<uint32_t>(samples.size()));
    // front() and back() are undefined on an empty vector, so an empty batch carries zero for both
    // timestamps.
    Put<uint32_t>(out, samples.empty() ? 0 : samples.front().axes[0].timestamp);
    Put<uint32_t>(out, samples.empty() ? 0 : samples.back().axes[0].timestamp);
    Put<uint16_t>(out, loss ? kBatchFlagLoss : 0);
    Put<uint16_t>(out, 0);
    for (const Sample &s : samples) {
        Put<uint16_t>(out, s.trigger);
        for (const Sample::Axis &a : s.axes) {
            Put<uint16_t>(out, a.status);
            Put<int64_t>(out, a.position);
            Put<uint32_t>(out, a.timestamp);
            Put<uint32_t>(out, a.analogue);
        }
    }
    return out;
}

std::string EncodeBatchJson(uint64_t seq, const std::vector<Sample> &samples, bool loss)
{
    json list = json::array();
    for (const Sample &s : samples) {
        // Samples are nested arrays without member names, so order carries the meaning: [trigger,
        // [status, position, timestamp, analogue], ...] with one inner array per axis.
        json one = json::array({s.trigger});
        for (const Sample::Axis &a : s.axes)
            one.push_back({a.status, a.position, a.timestamp, a.analogue});
        list.push_back(std::move(one));
    }
    json j = {{"seq", seq},
              {"count", samples.size()},
              {"first_timestamp", samples.empty() ? 0 : samples.front().axes[0].timestamp},
              {"last_timestamp", samples.empty() ? 0 : samples.back().axes[0].timestamp},
              {"loss", loss},
              {"samples", std::move(list)}};
    return j.dump();
}

std::string EncodeState(uint64_t seq, const StateReport &s)
{
    json j = {{"seq", seq}, {"state", s.online ? "online" : "offline"}};
    if (!s.reason.empty())
        j["reason"] = s.reason;
    // An offline report leaves out these four members entirely, while the address and the counters
    // are sent in both states.
    if (s.online) {
        j["serial"] = s.identity.serial;
        j["ident"] = s.identity.ident;
        j["firmware"] = s.identity.firmware;
        j["interface_version"] = s.identity.interfaceVersion;
    }
    j["address"] = s.identity.address;
    j["dropped_samples"] = s.droppedSamples;
    j["device_losses"] = s.deviceLosses;
    j["reconnects"] = s.reconnects;
    j["bridge_start"] = s.bridgeStart;
    return j.dump();
}

// Uses the same "state" and "reason" members as an offline EncodeState, so a subscriber can read
// both the same way.
std::string EncodeWill()
{
    return json({{"state", "offline"}, {"reason", "the bridge lost its broker connection"}}).dump();
}

std::string EncodePosition(uint64_t seq, int64_t timeMs, const std::vector<AxisPosition> &axes)
{
    json list = json::array();
    // Axis numbers start at 1 and follow the vector's order. The raw counts go out beside the
    // scaled value: 6144 counts give 1.5.
    for (std::size_t i = 0; i < axes.size(); ++i)
        list.push_back({{"axis", i + 1},
                        {"status", axes[i].status},
                        {"counts", axes[i].counts},
                        {"value", static_cast<double>(axes[i].counts) / 4096.0}});
    return json({{"seq", seq}, {"time_ms", timeMs}, {"axes", std::move(list)}}).dump();
}

std::string EncodeIo(uint64_t seq, int64_t timeMs, const std::array<int, 4> &inputs,
                     const std::array<int, 4> &outputs)
{
    return json({{"seq", seq}, {"time_ms", timeMs}, {"inputs", inputs}, {"outputs", outputs}})
        .dump();
}

std::optional<std::string> LcdText(const std::string &record)
{
    // The last byte used is number 16, so 17 bytes are the minimum; a shorter record or another
    // prefix gives no text.
    if (record.size() < 17 || record.compare(0, 4, "posi") != 0)
        return std::nullopt;
    std::string text;
    // Each of the 12 bytes becomes one character, a space if it is not printable, so columns stay
    // aligned. The degree sign takes two bytes in UTF-8, so the string can be longer than 12
    // bytes.
    for (unsigned char c : record.substr(5, 12)) {
        if (c == 0x81)
            text += "\xC2\xB0"; // the display's degree sign
        else if (c >= 0x20 && c < 0x7F)
            text += static_cast<char>(c);
        else
            text += ' ';
    }
    return text;
}

ParsedCommand ParseCommand(const std::string &name, const std::string &payload)
{
    if (name == "key")
        return ParseKey(payload);
    if (name == "output")
        return ParseOutput(payload);
    if (name == "reset")
        return ParseReset(payload);
    return Refuse("there is no command '" + name + "'; the commands are key, output and reset");
}

std::string EncodeReply(uint64_t seq, const std::string &command, bool ok, const std::string &text)
{
    json j = {{"seq", seq}, {"command", command}, {"ok", ok}};
    // A reply has either "result" or "error", never both.
    j[ok ? "result" : "error"] = text;
    return j.dump();
}

} // namespace tavobridge
