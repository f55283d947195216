// The front-panel keys by name, as the device numbers them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavoctl {

// The code of a key name ("enter", "soft2", "7", ...) or of a plain code
// 0-255; nothing for an unknown name.
std::optional<int32_t> KeyCode(const std::string &name);
// The names for the help text.
std::string KeyNamesHelp();

} // namespace tavoctl
