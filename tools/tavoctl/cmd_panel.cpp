// tavoctl lcd and tavoctl key: the device's front panel.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <tavolink.h>

#include "commands.h"
#include "keys.h"

namespace tavoctl {

const char* const kLcdHelp =
    "Usage: tavoctl [-d DEVICE] lcd [--raw]\n"
    "Prints what the device's LCD shows: the main display, units, datum, the\n"
    "kind of display, the axes shown, the soft-key page and the indicators\n"
    "that are on.\n"
    "  --raw           print the LCD record as the device sent it\n";

namespace {

constexpr auto kKeyGap = std::chrono::milliseconds(30);  // the device refuses faster keys
constexpr int kKeyRetries = 5;

struct Indicator {
  std::size_t at;
  const char* name;
};
constexpr Indicator kIndicators[] = {{32, "SCL"},  {35, "KORR"}, {38, "<"},    {39, "="},
                                     {40, ">"},    {41, "MIN"},  {42, "ACTL"}, {43, "MAX"},
                                     {44, "DIFF"}, {45, "SET"},  {46, "REF"}};

// Byte `at` of the record; the panel reads a byte behind the end as NUL.
char At(const std::string& r, std::size_t at) { return at < r.size() ? r[at] : '\0'; }
bool On(const std::string& r, std::size_t at) { return At(r, at) != '0'; }

void PrintRecord(const std::string& r) {
  static const char* const kCombination[] = {"X1", "X2", "X1 + X2", "X1 - X2", "f(X1,X2)"};
  const char combination = At(r, 26);
  std::printf("display:      [%s]\n", r.substr(5, 12).c_str());
  std::printf("unit:         %s\n", On(r, 20) ? "inch" : "mm");
  std::printf("datum:        %d\n", On(r, 22) ? 2 : 1);
  std::printf("mode:         %s\n", On(r, 24) ? "distance to go" : "actual value");
  std::printf("inputs:       %s\n", At(r, 18) == '2' ? "X1 and X2" : "X1");
  std::printf("shows:        %s\n",
              combination >= '0' && combination <= '4' ? kCombination[combination - '0'] : "?");
  const char page = At(r, 30);
  std::printf("soft keys:    %s\n", page >= '1' && page <= '3' ? (std::string("page ") + page).c_str() : "none");
  std::string on;
  for (const Indicator& i : kIndicators)
    if (On(r, i.at)) on += std::string(on.empty() ? "" : " ") + i.name;
  std::printf("indicators:   %s\n", on.empty() ? "none" : on.c_str());
}

}  // namespace

const char* const kKeyHelp =
    "Usage: tavoctl [-d DEVICE] key NAME [NAME...]\n"
    "Presses the keys of the device's keypad one after another. Names:\n";

int RunLcd(Device& device, Args& args) {
  const bool raw = args.flag("--raw");
  if (!args.rest().empty()) throw UsageError("lcd takes no words besides its options");
  uint8_t buffer[128] = {};
  int32_t length = 0;
  Check(TavoGet_LCD_Data(device.handle(), buffer, sizeof buffer, &length), "reading the LCD");
  std::string record(reinterpret_cast<const char*>(buffer),
                     static_cast<std::size_t>(std::min<int32_t>(length, sizeof buffer)));
  record = record.substr(0, record.find('\0'));
  if (raw) {
    std::printf("%s\n", record.c_str());
    return 0;
  }
  if (record.size() < 17 || record.compare(0, 4, "posi") != 0) {
    std::fprintf(stderr, "tavoctl: the device sent no display record (%d bytes)\n  Try again, or "
                 "look at it with tavoctl lcd --raw.\n", length);
    return 1;
  }
  PrintRecord(record);
  return 0;
}

int RunKey(Device& device, Args& args) {
  const auto names = args.rest();
  if (names.empty()) throw UsageError("key needs the name of at least one key");
  std::vector<int32_t> codes;
  for (const std::string& name : names) {
    const auto code = KeyCode(name);
    if (!code) throw UsageError("'" + name + "' is no key name; see tavoctl key --help");
    codes.push_back(*code);
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(kKeyGap);
    uint32_t rc = TavoSetKey(device.handle(), codes[i]);
    for (int retry = 0; rc == Tavo_KeyError && retry < kKeyRetries; ++retry) {
      std::this_thread::sleep_for(kKeyGap * 2);
      rc = TavoSetKey(device.handle(), codes[i]);
    }
    Check(rc, "pressing the key '" + names[i] + "'");
  }
  return 0;
}

}  // namespace tavoctl
