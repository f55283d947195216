/*
 * Chooses soft-key captions from the model's page, input mode and flags. An empty result means the
 * key has no caption, and a CR LF inside one makes LcdPicture use its two-line layout.
 */
#include "SoftKeyLabels.h"

namespace tavopanel {

std::string AxisCombinationLabel(char axisCombination)
{
    switch (axisCombination) {
    case '0':
        return "X1\r\n[X2]";
    case '1':
        return "X2\r\n[X1 + X2]";
    case '2':
        return "X1 + X2\r\n[X1 - X2]";
    case '3':
        return "X1 - X2\r\n[f(X1,X2)]";
    case '4':
        return "f(X1,X2)\r\n[X1]";
    // An unknown combination leaves the key blank.
    default:
        return {};
    }
}

std::string SoftKeyLabel(const LcdModel &model, int index)
{
    static const char *const kPage1[4] = {"EINRICHTEN", "MESSREIHE", "MESSREIHE\r\nSTARTEN",
                                          "KLASSIEREN"};
    // Guards the kPage1 lookup and keeps the default cases below meaning index 3.
    if (index < 0 || index > 3)
        return {};
    switch (model.SoftKeyPage()) {
    case '1':
        return kPage1[index];
    case '2':
        switch (index) {
        case 0:
            return "HILFE";
        case 1:
            return "PRINT";
        case 2:
            // The caption offers the opposite state: flag '0' shows EIN (on), other values AUS
            // (off).
            return model.DistanceToGoFlag() == '0' ? "RESTWEG\r\nEIN" : "RESTWEG\r\nAUS";
        default:
            return "mm\r\ninch";
        }
    case '3':
        switch (index) {
        case 0:
            return model.InputMode() == '2' ? AxisCombinationLabel(model.AxisCombination())
                                            : std::string();
        case 1:
            return "BEZUGS-\r\nPUNKT";
        case 2:
            return "SETZEN";
        default:
            return "NULLEN";
        }
    default:
        return {};
    }
}

} // namespace tavopanel
