// What the wine tests' device is set up with, so that the programs under
// test can check values they read from it.
#pragma once

#include <cstdint>

namespace winedevice {

inline constexpr const char *kSerialNumber = "27182818";
// Axes 0 and 2 stand still at these counts: one positive, one that needs
// the sign of the 48-bit wire value.
inline constexpr int64_t kAxis0Position = 28672;
inline constexpr int64_t kAxis2Position = -409600;
// GetTemperature is answered this late, GetSerialNumber with a stale copy first.
inline constexpr int32_t kLateReplyMs = 1200;

} // namespace winedevice
