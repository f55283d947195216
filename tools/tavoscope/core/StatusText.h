// Plain-text readings of an axis's status word and of the input levels.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavoscope {

// Bits of the status word that the view shows.
namespace status {
constexpr uint16_t kRef1 = 1u << 0, kRef2 = 1u << 1;
constexpr uint16_t kErrorSupply = 1u << 8, kErrorTrigger = 1u << 9, kErrorSignal = 1u << 10,
                   kErrorVenor = 1u << 11;
constexpr uint16_t kSupplyOff = 1u << 12, kAbsent = 1u << 15;
} // namespace status

// "X1  errors: supply, signal  ref: 1 -  supply: on", or "X2 absent".
std::string AxisStatusText(int axis, uint16_t word);
// "inputs: 1 0 - 1" (- not known yet).
std::string InputsText(const std::array<int, 4> &levels);

} // namespace tavoscope
