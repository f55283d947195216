// The controls of the panel dialog and of the about box, in dialog units.
#pragma once

#include "DialogUnits.h"

namespace tavopanel {

namespace PanelLayout {
inline constexpr DialogRect Dialog{0, 0, 409, 172};
inline constexpr DialogRect LampPlace{7, 141, 14, 12};    // control 1029
inline constexpr DialogRect StartButton{151, 29, 25, 12}; // control 1031
inline constexpr DialogRect Searching{80, 60, 58, 10};    // control 1032
inline constexpr DialogRect HostLabel{26, 25, 46, 19};    // control 1033
inline constexpr DialogRect HostBox{73, 28, 75, 26};      // control 1035
// Where the LCD view lies, in pixels of the dialog's client area.
inline constexpr PixelRect Lcd{22, 22, 348, 195};
} // namespace PanelLayout

namespace AboutLayout {
inline constexpr DialogRect Dialog{0, 0, 235, 55};
inline constexpr DialogRect Icon{11, 17, 21, 20};
inline constexpr DialogRect Title{40, 10, 134, 8};
inline constexpr DialogRect SecondLine{40, 25, 134, 8};
inline constexpr DialogRect OkButton{178, 7, 50, 16};
} // namespace AboutLayout

} // namespace tavopanel
