/*
 * Builds one line of text from a status word or from the input levels, testing the bits in a fixed
 * order so that the layout stays the same.
 */
#include "StatusText.h"

namespace tavoscope {

std::string AxisStatusText(int axis, uint16_t word)
{
    std::string t = "X" + std::to_string(axis + 1);
    // The other bits are not reported for an absent axis.
    if (word & status::kAbsent)
        return t + " absent";
    static const struct {
        uint16_t bit;
        const char *name;
    } kErrors[] = {
        {status::kErrorSupply, "supply"},
        {status::kErrorTrigger, "lost trigger"},
        {status::kErrorSignal, "signal"},
        {status::kErrorVenor, "Venor message"},
    };
    std::string errors;
    for (const auto &e : kErrors)
        if (word & e.bit)
            errors += (errors.empty() ? "" : ", ") + std::string(e.name);
    // Axis 0 with word 0x0501 has bits 0, 8 and 10 set and reads "X1  errors: supply, signal  ref:
    // 1 -  supply: on".
    t += "  errors: " + (errors.empty() ? std::string("none") : errors);
    t += "  ref: ";
    t += (word & status::kRef1) ? "1" : "-";
    t += ' ';
    t += (word & status::kRef2) ? "2" : "-";
    t += (word & status::kSupplyOff) ? "  supply: off" : "  supply: on";
    return t;
}

std::string InputsText(const std::array<int, 4> &levels)
{
    std::string t = "inputs:";
    // Negative is unknown, and any other nonzero level reads as 1.
    for (int l : levels)
        t += l < 0 ? " -" : (l ? " 1" : " 0");
    return t;
}

} // namespace tavoscope
