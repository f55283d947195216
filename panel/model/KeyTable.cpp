/*
 * Holds the fixed keypad table and answers two questions about it: which entry has a given control
 * id, and whether its click may be sent on the current soft-key page. A null page list means no
 * restriction.
 */
#include "KeyTable.h"

#include <cstring>

namespace tavopanel {

namespace {

constexpr std::uint8_t kSoftKeySymbol = 0xA9;
// All keys but ENTER share this size, which DialogRectToPixels turns into 45 x 41 pixels.
constexpr DialogRect Key(int x, int y)
{
    return {x, y, 30, 25};
}

} // namespace

// The array size is fixed at 21: a row too many does not compile, while a missing one leaves a
// default entry with id 0 that FindKey(0) would return.
const std::array<KeyDefinition, 21> kKeypad = {{
    {1001, "", Key(29, 134), KeyFace::Grey, "Arial", kSoftKeySymbol, 17, "3"},
    {1002, "", Key(81, 134), KeyFace::Grey, "Arial", kSoftKeySymbol, 18, "23"},
    {1003, "", Key(133, 134), KeyFace::Grey, "Arial", kSoftKeySymbol, 19, "23"},
    {1004, "", Key(185, 134), KeyFace::Grey, "Arial", kSoftKeySymbol, 20, "23"},
    {1005, ".", Key(252, 134), KeyFace::Black, "Wingdings 2", 0x2B, 13, nullptr},
    {1006, "v", Key(252, 74), KeyFace::Black, "Wingdings 3", 0x71, 16, nullptr},
    {1007, "^", Key(252, 44), KeyFace::Black, "Wingdings 3", 0x70, 15, nullptr},
    {1008, "C", Key(296, 134), KeyFace::Black, "Arial", 0, 10, nullptr},
    {1009, "0", Key(296, 104), KeyFace::Black, "Arial", 0, 0, nullptr},
    {1010, "1", Key(296, 74), KeyFace::Black, "Arial", 0, 1, nullptr},
    {1011, "4", Key(296, 44), KeyFace::Black, "Arial", 0, 4, nullptr},
    {1012, "7", Key(296, 14), KeyFace::Black, "Arial", 0, 7, nullptr},
    {1013, ".", Key(331, 104), KeyFace::Black, "Arial", 0, 12, nullptr},
    {1014, "2", Key(331, 74), KeyFace::Black, "Arial", 0, 2, nullptr},
    {1015, "5", Key(331, 44), KeyFace::Black, "Arial", 0, 5, nullptr},
    {1016, "8", Key(331, 14), KeyFace::Black, "Arial", 0, 8, nullptr},
    {1017, "-", Key(366, 104), KeyFace::Black, "Arial", 0, 11, nullptr},
    {1018, "3", Key(366, 74), KeyFace::Black, "Arial", 0, 3, nullptr},
    {1019, "6", Key(366, 44), KeyFace::Black, "Arial", 0, 6, nullptr},
    {1020, "9", Key(366, 14), KeyFace::Black, "Arial", 0, 9, nullptr},
    {kEnterKeyId, "ENTER", {331, 134, 64, 25}, KeyFace::Black, "Arial", 0, 14, nullptr},
}};

// The page list is a set of single characters, so "23" allows '2' and '3' but not '1'.
bool KeySendAllowed(const KeyDefinition &key, char softKeyPage)
{
    if (key.pages == nullptr)
        return true;
    // strchr would find the terminator for a NUL page, which allows nothing.
    return softKeyPage != '\0' && std::strchr(key.pages, softKeyPage) != nullptr;
}

// The result points into the constant table, so it stays valid and must not be freed.
const KeyDefinition *FindKey(int id)
{
    for (const KeyDefinition &key : kKeypad) {
        if (key.id == id)
            return &key;
    }
    return nullptr;
}

} // namespace tavopanel
