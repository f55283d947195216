// The library's result codes with their names and messages, and the lookup
// that tools use to print a code by name.
#pragma once

#include <cstdint>

struct TavoErrorRecord {
    uint32_t Code;
    const char *Name;
    const char *Message;
};

// Every result code of tavolink.h in code order, closed by {0, nullptr, nullptr}.
extern const TavoErrorRecord Tavo_Errors[];

// The name of a result code ("Tavo_ConnTimeout"), or nullptr for 0 and for
// codes the table does not hold.
const char *Tavo_ErrorName(uint32_t code);
