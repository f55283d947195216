// Front panel of the device model: display value and text, keys, soft keys
// and the LCD record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tavosim/model.h"

namespace tavosim {

namespace {
// Keeps the panel state and turns it into display text and the LCD record. combinationValue merges
// the axes, displayedCounts applies datum, series or target, formatValue makes the text, and
// lcdRecord sets it among the flags. Changes come in through key and modeCommand, which bring the
// axes up to date before acting; key builds an entry that finishEntry converts, or calls softKey.
// Values are stored in counts, 4096 to the unit, so inches and scaling matter only when text is
// written or read.
constexpr double kCountsPerUnit = 4096.0;
constexpr double kMmPerInch = 25.4;
// A sign may still be put before a full entry, which makes 12 characters, the width of the
// display.
constexpr std::size_t kMaxEntry = 11;
// At one sample every 100 ms this is reached after 10000 s; the series then stops growing.
constexpr std::size_t kMaxSeries = 100000;
constexpr auto kSeriesPeriod = std::chrono::milliseconds(100);

char Flag(bool on)
{
    return on ? '1' : '0';
}
} // namespace

// An absent axis counts as 0. Without inputMode2() the chosen combination is ignored but kept. The
// mean is cut toward zero: 5 and 2 give 3.
int64_t DeviceModel::combinationValue() const
{
    const int64_t x1 = state.axes[0].present() ? state.axes[0].counter() : 0;
    const int64_t x2 = state.axes[1].present() ? state.axes[1].counter() : 0;
    switch (inputMode2() ? state.panel.axisCombination : 0) {
    case 1:
        return x2;
    case 2:
        return x1 + x2;
    case 3:
        return x1 - x2;
    case 4:
        return (x1 + x2) / 2;
    default:
        return x1;
    }
}

int64_t DeviceModel::displayedCounts() const
{
    const PanelState &p = state.panel;
    const int64_t offset = p.datumOffset[p.datum];
    // Without samples a series mode falls back to the actual value. With samples from 100 to 180
    // and an offset of 30 the modes give 70, 150 and 80; the difference needs no offset, since it
    // would cancel out.
    if (p.measMode != 0 && !p.seriesValues.empty()) {
        const auto [lo, hi] = std::minmax_element(p.seriesValues.begin(), p.seriesValues.end());
        if (p.measMode == 1)
            return *lo - offset;
        if (p.measMode == 2)
            return *hi - offset;
        return *hi - *lo;
    }
    const int64_t actual = combinationValue() - offset;
    return p.distanceToGo ? p.target - actual : actual;
}

// Scales first and converts to inches last: 8192 counts show as 2.0000, or 0.07874 in inches. The
// result has 12 characters, which lcdRecord relies on.
std::string DeviceModel::formatValue(int64_t counts) const
{
    const PanelState &p = state.panel;
    double v = static_cast<double>(counts) / kCountsPerUnit;
    if (p.scaling)
        v *= p.scaleFactor;
    char text[64];
    if (p.unit == 0)
        std::snprintf(text, sizeof text, "%12.4f", v);
    else
        std::snprintf(text, sizeof text, "%12.5f", v / kMmPerInch);
    std::string s = text;
    if (s.size() > 12)
        return std::string(12, '-'); // does not fit the display
    // Text made only of these characters has rounded to zero. A blank in place of the sign keeps
    // the width.
    if (s.find_first_not_of(" -0.") == std::string::npos && s.find('-') != std::string::npos) {
        s.replace(s.find('-'), 1, " "); // no "-0.0000"
    }
    return s;
}

std::string DeviceModel::displayText() const
{
    const PanelState &p = state.panel;
    // An open entry hides the value, and an empty one shows as 0. The min keeps the unsigned
    // subtraction from wrapping around.
    if (p.entry != EntryPurpose::None) {
        std::string t = p.entryText.empty() ? std::string("0") : p.entryText;
        return std::string(12 - std::min<std::size_t>(12, t.size()), ' ') + t;
    }
    return formatValue(displayedCounts());
}

std::string DeviceModel::lcdRecord() const
{
    const PanelState &p = state.panel;
    // The panel handlers read this record by offset, so a field cannot move without changing them
    // too. Places not set below stay blank.
    std::string r(48, ' ');
    r.replace(0, 4, "posi");
    // Swaps 12 characters for the whole text, so text of another length would shift each later
    // field.
    r.replace(5, 12, displayText());
    r[18] = inputMode2() ? '2' : '1';
    r[20] = Flag(p.unit != 0);
    r[22] = Flag(p.datum != 0);
    r[24] = Flag(p.distanceToGo);
    r[26] = static_cast<char>('0' + (inputMode2() ? p.axisCombination : 0));
    r[28] = Flag(p.keypadLocked);
    r[30] = static_cast<char>('0' + p.page);
    r[32] = Flag(p.scaling);
    r[33] = Flag(state.identify);
    bool tables = false;
    for (const auto &t : stored.compTables)
        tables = tables || !t.empty();
    // Either kind of compensation sets this flag; the next one stands for temperature alone.
    r[35] = Flag(p.tempCompensation || tables);
    r[36] = Flag(p.tempCompensation);
    const int64_t actual = combinationValue() - p.datumOffset[p.datum];
    // Both limits belong to the middle class. With limits 100 and 200, 99 sets the first flag, 100
    // and 200 the second, 201 the third.
    r[38] = Flag(p.sorting && actual < p.sortLower);
    r[39] = Flag(p.sorting && actual >= p.sortLower && actual <= p.sortUpper);
    r[40] = Flag(p.sorting && actual > p.sortUpper);
    // A stopped series keeps its indicator for as long as its values are held.
    const bool series = p.seriesRunning || !p.seriesValues.empty();
    static constexpr int kIndicator[4] = {42, 41, 43, 44}; // actual, min, max, diff
    for (int m = 0; m < 4; ++m)
        r[kIndicator[m]] = Flag(series && p.measMode == m);
    r[45] = Flag(p.entry != EntryPurpose::None);
    r[46] = Flag(p.refActive || armedMask() != 0);
    r[47] = '\0';
    return r;
}

void DeviceModel::startSeries(Clock::time_point now)
{
    PanelState &p = state.panel;
    p.seriesRunning = true;
    p.seriesValues.clear();
    for (auto &a : state.axes)
        a.series.clear();
    // The first sample is due at once, so a new series has a value before this returns.
    p.seriesNext = now;
    takeSeriesSamples(now);
}

// Keeps the samples, so the display can go on showing their minimum, maximum or difference. The
// result line uses the datum, unit and scaling in force at the stop.
void DeviceModel::stopSeries()
{
    PanelState &p = state.panel;
    p.seriesRunning = false;
    if (p.seriesValues.empty())
        return;
    const auto [lo, hi] = std::minmax_element(p.seriesValues.begin(), p.seriesValues.end());
    const int64_t offset = p.datumOffset[p.datum];
    p.spcValues.push_back("MIN" + formatValue(*lo - offset) + " MAX" + formatValue(*hi - offset) +
                          " DIFF" + formatValue(*hi - *lo) + "\r\n");
}

void DeviceModel::takeSeriesSamples(Clock::time_point now)
{
    PanelState &p = state.panel;
    // Catches up on each sample that has fallen due, computed for its own time and not for now, so
    // late calls do not distort the series. With the next sample due at 0 ms and now at 250 ms, it
    // takes those for 0, 100 and 200 and leaves 300 as the next.
    while (p.seriesRunning && p.seriesNext <= now && p.seriesValues.size() < kMaxSeries) {
        std::array<int64_t, 3> saved{};
        for (int i = 0; i < 3; ++i) {
            saved[i] = state.axes[i].raw;
            // combinationValue takes no time argument, so raw is moved to the sample's time and
            // put back afterwards.
            state.axes[i].raw = rawAt(i, p.seriesNext);
            if (state.axes[i].present())
                state.axes[i].series.push_back(state.axes[i].counter());
        }
        p.seriesValues.push_back(combinationValue());
        for (int i = 0; i < 3; ++i)
            state.axes[i].raw = saved[i];
        p.seriesNext += kSeriesPeriod;
    }
}

// Answers 0 for a key taken and 1 for one refused. A locked or too early key is refused before
// anything changes. Only a taken key renews lastKey, so refused presses do not lengthen the wait.
uint8_t DeviceModel::key(uint8_t code, Clock::time_point now)
{
    PanelState &p = state.panel;
    if (p.keypadLocked)
        return 1;
    if (config.minKeyInterval.count() > 0 && p.lastKey && now - *p.lastKey < config.minKeyInterval)
        return 1;
    advance(now);
    uint8_t result = 0;
    if (code <= 9 || code == 11 || code == 12) {
        // The first key of a number opens an entry, for the target while distance to go is shown,
        // otherwise for the display value. An entry already open keeps its purpose.
        if (p.entry == EntryPurpose::None) {
            p.entry = p.distanceToGo ? EntryPurpose::Target : EntryPurpose::SetDisplay;
            p.entryText.clear();
        }
        std::string &t = p.entryText;
        if (code == 11) {
            if (!t.empty() && t[0] == '-')
                t.erase(0, 1);
            else
                t.insert(0, "-");
        } else if (code == 12) {
            // A second point is refused. Pressed first, the point gives "0.", and after a sign
            // "-0.".
            if (t.find('.') != std::string::npos || t.size() >= kMaxEntry)
                result = 1;
            else
                t += t.empty() || t == "-" ? "0." : ".";
        } else if (t.size() >= kMaxEntry) {
            result = 1;
        } else {
            t += static_cast<char>('0' + code);
        }
    } else if (code == 10) { // C
        // Works in stages: the first press empties the text, the next closes the entry, and with
        // no entry open it clears the error message.
        if (p.entry != EntryPurpose::None && !p.entryText.empty())
            p.entryText.clear();
        else if (p.entry != EntryPurpose::None)
            p.entry = EntryPurpose::None;
        else
            p.errorMessage.clear();
    } else if (code == 13) { // leaves an entry without taking it
        p.entry = EntryPurpose::None;
        p.entryText.clear();
    } else if (code == 14) { // ENTER
        if (p.entry != EntryPurpose::None)
            finishEntry();
    } else if (code == 15) {
        // Pages run from 1 to 3 and wrap around: back from 1 leads to 3, forward from 3 to 1.
        p.page = p.page <= 1 ? 3 : static_cast<uint8_t>(p.page - 1);
    } else if (code == 16) {
        p.page = p.page >= 3 ? 1 : static_cast<uint8_t>(p.page + 1);
    } else if (code >= 17 && code <= 20) {
        result = softKey(code - 16, now);
    } else {
        result = 1;
    }
    if (result == 0)
        p.lastKey = now;
    return result;
}

// Reverses formatValue: inches to millimetres, then scaling taken out, then counts. An entry of 1
// in inches without scaling gives 25.4 * 4096 = 104038.4, rounded to 104038. An empty entry counts
// as 0.
void DeviceModel::finishEntry()
{
    PanelState &p = state.panel;
    double v = std::strtod(p.entryText.c_str(), nullptr);
    if (p.unit != 0)
        v *= kMmPerInch;
    if (p.scaling && p.scaleFactor != 0.0)
        v /= p.scaleFactor;
    const auto counts = static_cast<int64_t>(std::llround(v * kCountsPerUnit));
    // The entry is closed before the switch, so that the lower limit can open the next one there.
    const EntryPurpose purpose = p.entry;
    p.entry = EntryPurpose::None;
    p.entryText.clear();
    switch (purpose) {
    case EntryPurpose::SetDisplay:
        // Picks the offset that makes the present position read as the entry: at 5000 counts, an
        // entry of 1000 gives 4000.
        p.datumOffset[p.datum] = combinationValue() - counts;
        break;
    case EntryPurpose::Target:
        p.target = counts;
        break;
    case EntryPurpose::SortLower:
        p.sortLower = counts;
        p.entry = EntryPurpose::SortUpper; // the upper limit comes next
        break;
    case EntryPurpose::SortUpper:
        p.sortUpper = counts;
        // The limits may be entered in either order; the classes in lcdRecord need the lower one
        // first.
        if (p.sortLower > p.sortUpper)
            std::swap(p.sortLower, p.sortUpper);
        p.sorting = true;
        break;
    case EntryPurpose::None:
        break;
    }
}

uint8_t DeviceModel::softKey(int n, Clock::time_point now)
{
    PanelState &p = state.panel;
    const int64_t actual = combinationValue() - p.datumOffset[p.datum];
    // Page and key make one number: key 3 on page 2 is case 23.
    switch (p.page * 10 + n) {
    case 11:
        p.scaling = !p.scaling;
        return 0; // EINRICHTEN
    case 12: {    // MESSREIHE: the next indicator to the right, MIN ACTL MAX DIFF
        // Indexed by the present mode, this gives the cycle 1, 0, 2, 3 and back to 1.
        static constexpr uint8_t kNext[4] = {2, 0, 3, 1};
        p.measMode = kNext[p.measMode % 4];
        return 0;
    }
    case 13: // MESSREIHE STARTEN
        if (p.seriesRunning)
            stopSeries();
        else
            startSeries(now);
        return 0;
    case 14: // KLASSIEREN: limits are entered next, or sorting ends
        if (p.sorting) {
            p.sorting = false;
        } else {
            p.entry = EntryPurpose::SortLower;
            p.entryText.clear();
        }
        return 0;
    case 21:
        return 0; // HILFE
    case 22:
        p.spcValues.push_back(displayText() + "\r\n");
        return 0; // PRINT
    case 23:      // RESTWEG EIN / AUS
        p.distanceToGo = !p.distanceToGo;
        if (p.distanceToGo)
            p.target = actual; // starts at a distance of 0
        return 0;
    case 24:
        p.unit = p.unit ? 0 : 1;
        return 0; // mm / inch
    case 31:      // axis combination cycle
        if (!inputMode2())
            return 1;
        p.axisCombination = static_cast<uint8_t>((p.axisCombination + 1) % 5);
        return 0;
    case 32:
        p.datum = p.datum ? 0 : 1;
        return 0; // BEZUGSPUNKT
    case 33:      // SETZEN
        p.entry = EntryPurpose::SetDisplay;
        p.entryText.clear();
        return 0;
    case 34: // NULLEN
        // With distance to go shown, zeroing moves the target and leaves the datum alone;
        // otherwise the present position becomes the datum's offset.
        if (p.distanceToGo)
            p.target = actual;
        else
            p.datumOffset[p.datum] = combinationValue();
        return 0;
    default:
        return 1;
    }
}

// Does not look at the keypad lock, so command 4 can release it. An unknown command answers 2, but
// the axes have been advanced by then.
uint8_t DeviceModel::modeCommand(uint8_t cmd, Clock::time_point now)
{
    PanelState &p = state.panel;
    advance(now);
    switch (cmd) {
    case 1: { // preset: the display takes the preset value of the parameter list
        const auto at = stored.parameterList.find("PRESET=");
        if (at == std::string::npos)
            return 1;
        // The 7 skips "PRESET=", and strtod stops at the line end after the number. The value is
        // taken in the unit now shown.
        double v = std::strtod(stored.parameterList.c_str() + at + 7, nullptr);
        if (p.unit != 0)
            v *= kMmPerInch;
        p.datumOffset[p.datum] =
            combinationValue() - static_cast<int64_t>(std::llround(v * kCountsPerUnit));
        return 0;
    }
    case 2:
        p.errorMessage.clear();
        for (auto &a : state.axes)
            a.errorMask = 0;
        return 0;
    case 3:
        p.keypadLocked = true;
        return 0;
    case 4:
        p.keypadLocked = false;
        return 0;
    case 5:
        if (p.seriesRunning)
            return 1;
        startSeries(now);
        return 0;
    case 6:
        if (!p.seriesRunning)
            return 1;
        stopSeries();
        return 0;
    case 7:
        // This also drops kDcRefValid, so the next pass over both marks sets dcRef again.
        for (auto &a : state.axes)
            a.latchBits = 0;
        return 0;
    case 8:
        p.refActive = true;
        for (auto &a : state.axes) {
            if (!a.present())
                continue;
            a.armed1 = true;
            // Assigned for each present axis, so an earlier arming of the second mark ends where
            // refMarkKind is not 2. Passing the marks leaves refActive set; command 9 clears it.
            a.armed2 = a.cfg.refMarkKind == 2;
        }
        return 0;
    case 9:
        p.refActive = false;
        for (auto &a : state.axes)
            a.armed1 = a.armed2 = false;
        return 0;
    case 10:
        p.spcValues.clear();
        return 1; // the device acknowledges the deletion with 1
    case 11:
        // Clears error bits 2 and 3, while command 12 clears bit 1. Bit 0 goes only with command
        // 2, which empties the whole mask.
        for (auto &a : state.axes)
            a.errorMask &= static_cast<uint8_t>(~0x0Cu);
        return 0;
    case 12:
        for (auto &a : state.axes)
            a.errorMask &= static_cast<uint8_t>(~0x02u);
        return 0;
    default:
        return 2;
    }
}

} // namespace tavosim
