#include "library.h"

#include <cstdio>

#include <tavolink.h>

namespace tavobridge {

std::string DescribeCode(uint32_t code) {
  char name[64] = "", message[160] = "";
  if (TavoGetErrorInfo(code, name, sizeof name, message, sizeof message) != 0)
    return "the device answered with status " + std::to_string(code);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", code);
  return std::string(name) + " (" + hex + "): " + message;
}

bool IsLinkError(uint32_t code) {
  return code == Tavo_SendError || code == Tavo_ReceiveError || code == Tavo_ConnReset ||
         code == Tavo_ConnTimeout || code == Tavo_InvalidHandle;
}

}  // namespace tavobridge
