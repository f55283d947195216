// Invariants of the record decoding and the LCD picture that hold for any
// bytes the device may send; shared by the fuzz target and a unit test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavopanel_test {

// Empty when every invariant holds, else what was broken.
std::string CheckLcdRecordInvariants(const std::uint8_t *data, std::size_t size);

} // namespace tavopanel_test
