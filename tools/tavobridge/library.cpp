/*
 * Turns the library's result codes into readable text and separates those that mean a lost
 * connection from all the others.
 */
#include "library.h"

#include <cstdio>

#include <tavolink.h>

#include "tavo_tools/result_text.h"

namespace tavobridge {

std::string DescribeCode(uint32_t code)
{
    return tavo::tools::DescribeResult(code);
}

bool IsLinkError(uint32_t code)
{
    return code == Tavo_SendError || code == Tavo_ReceiveError || code == Tavo_ConnReset ||
           code == Tavo_ConnTimeout || code == Tavo_InvalidHandle;
}

} // namespace tavobridge
