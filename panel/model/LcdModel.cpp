#include "LcdModel.h"

#include <cstring>

namespace tavopanel {

namespace {

// The record is taken as a C string: a NUL ends it and everything after it
// reads as NUL.
void CopyAsCString(const char* source, std::array<char, kLcdBufferSize>& target) {
  const void* nul = std::memchr(source, '\0', target.size());
  const std::size_t length =
      nul ? std::size_t(static_cast<const char*>(nul) - source) : target.size();
  std::memcpy(target.data(), source, length);
  std::memset(target.data() + length, 0, target.size() - length);
}

// Compares two records as C strings from byte 22 on. A record of the full
// 100 bytes has no terminating NUL, so the comparison stops at the end of
// the buffer.
bool DiffersFrom22(const std::array<char, kLcdBufferSize>& a,
                   const std::array<char, kLcdBufferSize>& b) {
  const std::size_t from = LcdOffset::RepaintFrom;
  return std::strncmp(a.data() + from, b.data() + from, kLcdBufferSize - from) != 0;
}

}  // namespace

bool LcdModel::UpdateIndicators(const char* record) {
  CopyAsCString(record, record_);
  const auto at = [this](std::size_t offset) { return record_[offset]; };
  inputMode_ = at(LcdOffset::InputMode);
  unitFlag_ = at(LcdOffset::UnitFlag);
  datumFlag_ = at(LcdOffset::DatumFlag);
  distanceToGoFlag_ = at(LcdOffset::DistanceToGoFlag);
  axisCombination_ = at(LcdOffset::AxisCombination);
  byte28_ = at(LcdOffset::Byte28);
  softKeyPage_ = at(LcdOffset::SoftKeyPage);
  scalingFlag_ = at(LcdOffset::ScalingFlag);
  byte33_ = at(LcdOffset::Byte33);
  compensationFlag_ = at(LcdOffset::CompensationFlag);
  byte36_ = at(LcdOffset::Byte36);
  sortLess_ = at(LcdOffset::SortLess);
  sortEqual_ = at(LcdOffset::SortEqual);
  sortGreater_ = at(LcdOffset::SortGreater);
  seriesMin_ = at(LcdOffset::SeriesMin);
  seriesActual_ = at(LcdOffset::SeriesActual);
  seriesMax_ = at(LcdOffset::SeriesMax);
  seriesDiff_ = at(LcdOffset::SeriesDiff);
  setIndicator_ = at(LcdOffset::SetIndicator);
  refIndicator_ = at(LcdOffset::RefIndicator);
  if (!DiffersFrom22(record_, previousRecord_)) return false;
  CopyAsCString(record_.data(), previousRecord_);
  return true;
}

void LcdModel::SetDisplayText(std::string_view text) {
  displayText_.assign(text.substr(0, LcdOffset::DisplayTextLength));
}

}  // namespace tavopanel
