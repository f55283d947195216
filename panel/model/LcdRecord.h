// Positions of the device's LCD record and the reading of its fields.
#pragma once

#include <cstddef>
#include <string>

namespace tavopanel {

// The panel asks for at most this many bytes of the record.
inline constexpr std::size_t kLcdBufferSize = 100;

// The device's LCD record: the byte offset of each field from the start of
// the reply.
namespace LcdRecord {
inline constexpr std::size_t Tag = 0;
inline constexpr std::size_t TagLength = 4;
inline constexpr std::size_t DisplayText = 5;
inline constexpr std::size_t DisplayTextLength = 12;
inline constexpr std::size_t InputMode = 18;
inline constexpr std::size_t UnitFlag = 20;
inline constexpr std::size_t DatumFlag = 22;
inline constexpr std::size_t DistanceToGoFlag = 24;
inline constexpr std::size_t AxisCombination = 26;
inline constexpr std::size_t Byte28 = 28;
inline constexpr std::size_t SoftKeyPage = 30;
inline constexpr std::size_t ScalingFlag = 32;
inline constexpr std::size_t Byte33 = 33;
inline constexpr std::size_t CompensationFlag = 35;
inline constexpr std::size_t Byte36 = 36;
inline constexpr std::size_t SortLess = 38;
inline constexpr std::size_t SortEqual = 39;
inline constexpr std::size_t SortGreater = 40;
inline constexpr std::size_t SeriesMin = 41;
inline constexpr std::size_t SeriesActual = 42;
inline constexpr std::size_t SeriesMax = 43;
inline constexpr std::size_t SeriesDiff = 44;
inline constexpr std::size_t SetIndicator = 45;
inline constexpr std::size_t RefIndicator = 46;
// The part of the record whose change makes the view draw again.
inline constexpr std::size_t RepaintFrom = 22;
} // namespace LcdRecord

// The tag that marks a display record.
inline constexpr char kDisplayRecordTag[] = "posi";

// Bytes 0 to 3 as a text that a NUL may end early. The buffer holds
// kLcdBufferSize bytes.
std::string RecordTag(const char *buffer);

// Bytes 5 to 16 as a text that a NUL may end early.
std::string RecordDisplayText(const char *buffer);

// Only records tagged "posi" are shown; every other reply is ignored.
bool IsDisplayRecord(const char *buffer);

// An indicator is off only when it holds the character '0'; a NUL (a record
// cut short) reads as on.
inline constexpr bool IndicatorOn(char value)
{
    return value != '0';
}

} // namespace tavopanel
