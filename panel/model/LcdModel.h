// What the LCD view shows: the display text and the indicator bytes of the
// last accepted record, with the change detection that decides a repaint.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "LcdRecord.h"

namespace tavopanel {

class LcdModel {
public:
    // Takes a record of kLcdBufferSize bytes (it may hold a NUL anywhere).
    // Returns true when the part of the record from byte 22 on differs from
    // the record last taken for drawing, that is when the view must repaint.
    bool UpdateIndicators(const char *record);

    // At most 12 characters are kept.
    void SetDisplayText(std::string_view text);

    const std::string &DisplayText() const { return displayText_; }
    const std::array<char, kLcdBufferSize> &Record() const { return record_; }
    // The record last taken for drawing.
    const std::array<char, kLcdBufferSize> &PreviousRecord() const { return previousRecord_; }

    char InputMode() const { return inputMode_; }
    char UnitFlag() const { return unitFlag_; }
    char DatumFlag() const { return datumFlag_; }
    char DistanceToGoFlag() const { return distanceToGoFlag_; }
    char AxisCombination() const { return axisCombination_; }
    char Byte28() const { return byte28_; }
    char SoftKeyPage() const { return softKeyPage_; }
    char ScalingFlag() const { return scalingFlag_; }
    char Byte33() const { return byte33_; }
    char CompensationFlag() const { return compensationFlag_; }
    char Byte36() const { return byte36_; }
    char SortLess() const { return sortLess_; }
    char SortEqual() const { return sortEqual_; }
    char SortGreater() const { return sortGreater_; }
    char SeriesMin() const { return seriesMin_; }
    char SeriesActual() const { return seriesActual_; }
    char SeriesMax() const { return seriesMax_; }
    char SeriesDiff() const { return seriesDiff_; }
    char SetIndicator() const { return setIndicator_; }
    char RefIndicator() const { return refIndicator_; }

private:
    std::string displayText_;
    std::array<char, kLcdBufferSize> record_{};
    std::array<char, kLcdBufferSize> previousRecord_{};
    char inputMode_ = 0;
    char unitFlag_ = 0;
    char datumFlag_ = 0;
    char distanceToGoFlag_ = 0;
    char axisCombination_ = 0;
    char byte28_ = 0;
    char softKeyPage_ = 0;
    char scalingFlag_ = 0;
    char byte33_ = 0;
    char compensationFlag_ = 0;
    char byte36_ = 0;
    char sortLess_ = 0;
    char sortEqual_ = 0;
    char sortGreater_ = 0;
    char seriesMin_ = 0;
    char seriesActual_ = 0;
    char seriesMax_ = 0;
    char seriesDiff_ = 0;
    char setIndicator_ = 0;
    char refIndicator_ = 0;
};

} // namespace tavopanel
