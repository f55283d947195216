// tavoctl lcd and tavoctl key: the device's front panel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>
#include <tavolink.h>

#include "commands.h"
#include "keys.h"

namespace tavoctl {

namespace {

using nlohmann::json;

constexpr auto kKeyGap = std::chrono::milliseconds(30); // the device refuses faster keys
// Counts the tries after the first one: a key is sent at most six times, with 60 ms before each
// repeat.
constexpr int kKeyRetries = 5;

// Ties a byte position in the LCD record to the text listed when that byte says the indicator is
// on.
struct Indicator {
    std::size_t at;
    const char *name;
};
constexpr Indicator kIndicators[] = {{32, "SCL"},  {35, "KORR"}, {38, "<"},    {39, "="},
                                     {40, ">"},    {41, "MIN"},  {42, "ACTL"}, {43, "MAX"},
                                     {44, "DIFF"}, {45, "SET"},  {46, "REF"}};

// Byte `at` of the record; the panel reads a byte behind the end as NUL.
char At(const std::string &r, std::size_t at)
{
    return at < r.size() ? r[at] : '\0';
}
// Anything but '0' counts as on. This includes the NUL that At() returns behind the end, so a flag
// that lies beyond a short record reads as on.
bool On(const std::string &r, std::size_t at)
{
    return At(r, at) != '0';
}

// Needs a record of at least 17 characters, which run() makes sure of: the display text is the 12
// characters from position 5. The later bytes are read through At() and may be missing.
json Decode(const std::string &r)
{
    static const char *const kCombination[] = {"X1", "X2", "X1 + X2", "X1 - X2", "f(X1,X2)"};
    const char combination = At(r, 26);
    const char page = At(r, 30);
    json indicators = json::array();
    for (const Indicator &i : kIndicators)
        if (On(r, i.at))
            indicators.push_back(i.name);
    // Digits become numbers by subtracting '0': a combination of '3' picks entry 3, "X1 - X2", and
    // a page of '2' becomes 2. The range tests come first, so other bytes, NUL included, give "?"
    // for the combination and null for the page instead of an index outside the table.
    return {
        {"record", r},
        {"display", r.substr(5, 12)},
        {"unit", On(r, 20) ? "inch" : "mm"},
        {"datum", On(r, 22) ? 2 : 1},
        {"mode", On(r, 24) ? "distance to go" : "actual value"},
        {"inputs", At(r, 18) == '2' ? "X1 and X2" : "X1"},
        {"shows", combination >= '0' && combination <= '4' ? kCombination[combination - '0'] : "?"},
        {"soft_key_page", page >= '1' && page <= '3' ? json(page - '0') : json(nullptr)},
        {"indicators", indicators}};
}

void Print(const json &d)
{
    // Returns a string by value; the temporary lives until the end of the printf statement, so
    // c_str() stays valid for the call.
    auto s = [&](const char *k) { return d[k].get<std::string>(); };
    std::printf("display:      [%s]\n", s("display").c_str());
    std::printf("unit:         %s\n", s("unit").c_str());
    std::printf("datum:        %d\n", d["datum"].get<int>());
    std::printf("mode:         %s\n", s("mode").c_str());
    std::printf("inputs:       %s\n", s("inputs").c_str());
    std::printf("shows:        %s\n", s("shows").c_str());
    const json &page = d["soft_key_page"];
    std::printf("soft keys:    %s\n",
                page.is_null() ? "none" : ("page " + std::to_string(page.get<int>())).c_str());
    std::string on;
    for (const json &i : d["indicators"])
        on += (on.empty() ? "" : " ") + i.get<std::string>();
    std::printf("indicators:   %s\n", on.empty() ? "none" : on.c_str());
}

class LcdCommand : public Command {
public:
    CLI::App *add(CLI::App &app) override
    {
        auto *sub = app.add_subcommand("lcd", "what the LCD shows, as text");
        sub->add_flag("--raw", raw_, "print the LCD record as the device sent it");
        sub->footer("Prints what the device's LCD shows: the main display, units, datum, the\n"
                    "kind of display, the axes shown, the soft-key page and the indicators\n"
                    "that are on.");
        return sub;
    }
    bool takesJson() const override { return true; }
    void check(const Global &g) override
    {
        if (raw_ && g.json)
            throw UsageError("--raw and --json do not go together (--json has \"record\")");
    }
    int run(Device &device, const Global &g) override
    {
        uint8_t buffer[128] = {};
        int32_t length = 0;
        Check(TavoGet_LCD_Data(device.handle(), buffer, sizeof buffer, &length), "reading the LCD");
        // The reported length is limited to the size of the buffer before it is used, so the
        // string never takes bytes from outside it: 200 becomes 128 and -1 becomes 0.
        std::string record(reinterpret_cast<const char *>(buffer),
                           static_cast<std::size_t>(std::clamp<int32_t>(length, 0, sizeof buffer)));
        // Cuts the record at its first NUL. Without one, find() gives npos and substr() keeps the
        // whole text.
        record = record.substr(0, record.find('\0'));
        // Comes before the test of the record, so that --raw can show exactly those records that
        // the test below refuses.
        if (raw_) {
            std::printf("%s\n", record.c_str());
            return kDone;
        }
        // 17 is the end of the display text, 5 + 12. A shorter record would give a cut display,
        // and below 5 characters the substr() in Decode would throw.
        if (record.size() < 17 || record.compare(0, 4, "posi") != 0) {
            std::fprintf(stderr,
                         "tavoctl: the device sent no display record (%d bytes)\n  Try again, or "
                         "look at it with tavoctl lcd --raw.\n",
                         length);
            return kFailed;
        }
        const json d = Decode(record);
        if (g.json)
            PrintJson(d.dump(2));
        else
            Print(d);
        return kDone;
    }

private:
    bool raw_ = false;
};

class KeyCommand : public Command {
public:
    CLI::App *add(CLI::App &app) override
    {
        auto *sub = app.add_subcommand("key", "press keys of the keypad");
        sub->add_option("names", names_, "the keys, pressed one after another")->required();
        sub->footer("Key names:\n" + KeyNamesHelp());
        return sub;
    }
    void check(const Global &) override
    {
        // An unknown name throws, so codes_ ends up with the same length and order as names_;
        // run() relies on this when it names the key that failed. No key is pressed unless all the
        // names are good.
        for (const std::string &name : names_) {
            const auto code = KeyCode(name);
            if (!code)
                throw UsageError("'" + name + "' is no key name; see tavoctl key --help");
            codes_.push_back(*code);
        }
    }
    int run(Device &device, const Global &) override
    {
        // A stop request is noticed between keys, not during the retries of one key.
        for (std::size_t i = 0; i < codes_.size() && !gStop; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(kKeyGap);
            uint32_t rc = TavoSetKey(device.handle(), codes_[i]);
            // Only Tavo_KeyError is worth another try; a different code leaves the loop at once
            // and goes to Check. If the last retry is refused too, Check throws and the remaining
            // keys are not sent, while those already pressed keep their effect.
            for (int retry = 0; rc == Tavo_KeyError && retry < kKeyRetries; ++retry) {
                std::this_thread::sleep_for(kKeyGap * 2);
                rc = TavoSetKey(device.handle(), codes_[i]);
            }
            Check(rc, "pressing the key '" + names_[i] + "'");
        }
        return kDone;
    }

private:
    std::vector<std::string> names_;
    std::vector<int32_t> codes_;
};

} // namespace

std::unique_ptr<Command> MakeLcd()
{
    return std::make_unique<LcdCommand>();
}
std::unique_ptr<Command> MakeKey()
{
    return std::make_unique<KeyCommand>();
}

} // namespace tavoctl
