// What the bridge says about the library's result codes.
#pragma once

#include <cstdint>
#include <string>

namespace tavobridge {

// "Tavo_CantConnect (0xa0000004): <the library's message>", or the device's
// plain status number for a code the library does not know.
std::string DescribeCode(uint32_t code);
// The code says that the connection to the device is gone.
bool IsLinkError(uint32_t code);

} // namespace tavobridge
