// How the tools name a library result in their messages:
// "Tavo_ConnTimeout (0xa000000c): The network request has timed out", or the
// device's own status number where the code is none of the library's.
#pragma once

#include <tavolink.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tavo::tools {

inline std::string DescribeResult(uint32_t code)
{
    char name[64] = "", message[256] = "";
    if (TavoGetErrorInfo(code, name, sizeof name, message, sizeof message) != 0)
        return "the device answered with status " + std::to_string(code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(code));
    return std::string(name) + " (" + hex + "): " + message;
}

} // namespace tavo::tools
