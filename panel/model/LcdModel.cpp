#include "LcdModel.h"

#include <cstring>

namespace tavopanel {

namespace {

// The record is taken as a C string: a NUL ends it and everything after it
// reads as NUL.
void CopyAsCString(const char *source, std::array<char, kLcdBufferSize> &target)
{
    const void *nul = std::memchr(source, '\0', target.size());
    const std::size_t length =
        nul ? std::size_t(static_cast<const char *>(nul) - source) : target.size();
    std::memcpy(target.data(), source, length);
    std::memset(target.data() + length, 0, target.size() - length);
}

// Compares two records as C strings from byte 22 on. A record of the full
// 100 bytes has no terminating NUL, so the comparison stops at the end of
// the buffer.
bool DiffersFrom22(const std::array<char, kLcdBufferSize> &a,
                   const std::array<char, kLcdBufferSize> &b)
{
    const std::size_t from = LcdRecord::RepaintFrom;
    return std::strncmp(a.data() + from, b.data() + from, kLcdBufferSize - from) != 0;
}

} // namespace

bool LcdModel::UpdateIndicators(const char *record)
{
    CopyAsCString(record, record_);
    const auto at = [this](std::size_t offset) { return record_[offset]; };
    inputMode_ = at(LcdRecord::InputMode);
    unitFlag_ = at(LcdRecord::UnitFlag);
    datumFlag_ = at(LcdRecord::DatumFlag);
    distanceToGoFlag_ = at(LcdRecord::DistanceToGoFlag);
    axisCombination_ = at(LcdRecord::AxisCombination);
    byte28_ = at(LcdRecord::Byte28);
    softKeyPage_ = at(LcdRecord::SoftKeyPage);
    scalingFlag_ = at(LcdRecord::ScalingFlag);
    byte33_ = at(LcdRecord::Byte33);
    compensationFlag_ = at(LcdRecord::CompensationFlag);
    byte36_ = at(LcdRecord::Byte36);
    sortLess_ = at(LcdRecord::SortLess);
    sortEqual_ = at(LcdRecord::SortEqual);
    sortGreater_ = at(LcdRecord::SortGreater);
    seriesMin_ = at(LcdRecord::SeriesMin);
    seriesActual_ = at(LcdRecord::SeriesActual);
    seriesMax_ = at(LcdRecord::SeriesMax);
    seriesDiff_ = at(LcdRecord::SeriesDiff);
    setIndicator_ = at(LcdRecord::SetIndicator);
    refIndicator_ = at(LcdRecord::RefIndicator);
    if (!DiffersFrom22(record_, previousRecord_))
        return false;
    CopyAsCString(record_.data(), previousRecord_);
    return true;
}

void LcdModel::SetDisplayText(std::string_view text)
{
    displayText_.assign(text.substr(0, LcdRecord::DisplayTextLength));
}

} // namespace tavopanel
