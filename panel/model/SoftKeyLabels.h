// The labels the LCD shows above the four soft keys, by soft-key page.
#pragma once

#include <string>

#include "LcdModel.h"

namespace tavopanel {

// Label of soft key `index` (0 to 3, left to right); CR LF breaks a label
// into two lines. Empty when the page or the flags give no label.
std::string SoftKeyLabel(const LcdModel &model, int index);

// Page "3", soft key 1 with both encoder inputs in use: the axis combination
// on view and, in brackets, the next one in the cycle.
std::string AxisCombinationLabel(char axisCombination);

} // namespace tavopanel
