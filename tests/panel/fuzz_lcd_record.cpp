// libFuzzer target for the LCD record decoding and picture composition.
#include <cstdio>
#include <cstdlib>

#include "LcdRecordChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string broken = tavopanel_test::CheckLcdRecordInvariants(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "LCD record invariant broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
