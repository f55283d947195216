/*
 * Translates the key names typed by the user into key codes and supplies the help text about them.
 * A name is looked up in a table first, and only then read as a decimal code.
 */
#include "keys.h"

#include <cctype>
#include <cstdlib>

namespace tavoctl {

namespace {

struct KeyName {
    const char *name;
    int32_t code;
};

// Digits 0-9 are their own codes and need no entry.
constexpr KeyName kKeys[] = {
    {"clear", 10}, {"c", 10},     {"minus", 11}, {"-", 11},     {"point", 12},
    {".", 12},     {"leave", 13}, {"enter", 14}, {"up", 15},    {"down", 16},
    {"soft1", 17}, {"soft2", 18}, {"soft3", 19}, {"soft4", 20},
};

} // namespace

std::optional<int32_t> KeyCode(const std::string &name)
{
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The input was put in lower case, so names in the table must be lower case to be found.
    for (const KeyName &k : kKeys) {
        if (lower == k.name)
            return k.code;
    }
    // At most three digits keep atoi within range, and signs or spaces are refused: "007" gives 7,
    // "300" fails the limit below, and "-5" gives no code.
    if (lower.empty() || lower.size() > 3 ||
        lower.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int code = std::atoi(lower.c_str());
    if (code > 255)
        return std::nullopt;
    return code;
}

std::string KeyNamesHelp()
{
    return "  0 ... 9           the digits\n"
           "  clear (c)         C\n"
           "  minus (-)         the sign key\n"
           "  point (.)         the decimal point\n"
           "  leave             the key below the arrows (leaves an entry)\n"
           "  enter             ENTER\n"
           "  up, down          the arrow keys\n"
           "  soft1 ... soft4   the soft keys under the display, left to right\n"
           "  10 ... 255        any other key code, sent as it is\n";
}

} // namespace tavoctl
