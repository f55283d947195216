// The conversion of entries in the device's own layout (three encoder
// inputs, 50 raw bytes into 56 converted ones) in wide register moves. The
// field-by-field plan of datafields.cpp gives the same bytes; these are the
// fast forms that it hands the device's layout to.
#pragma once

#include <cstdint>

// One entry: reads the 50 bytes at raw, writes the 56 at converted, neither
// aligned. Only for little-endian hosts, where the plan can be the device's.
void Tavo_ConvertDeviceEntry(const uint8_t *raw, uint8_t *converted);

// `count` entries lying side by side (50 and 56 bytes apart), with the
// widest path the processor has.
void Tavo_ConvertDeviceRun(const uint8_t *raw, int32_t count, uint8_t *converted);
