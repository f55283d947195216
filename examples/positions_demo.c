/* positions_demo: reads the position of each of the device's three axes.
 *
 *   positions_demo [DEVICE]        DEVICE: host name or address, default 127.0.0.1
 *
 * Prints one line per axis: the position in device units and in counts
 * (4096 counts make one unit) and the axis status word. */
#include <inttypes.h>
#include <stdio.h>

#include "example_error.h"

static int fail(const char *what, uint32_t code)
{
    return example_fail("positions_demo", what, code);
}

int main(int argc, char **argv)
{
    const char *device = argc > 1 ? argv[1] : "127.0.0.1";
    uint32_t address = 0;
    int32_t handle = 0;
    int32_t axes[3];
    uint32_t made = 0;
    uint32_t rc;
    int failed = 0;

    if ((rc = TavoGetHostIP(device, &address)) != 0)
        return fail("looking up the device", rc);
    if ((rc = TavoOpen(address, &handle, 0, NULL, 0)) != 0)
        return fail("connecting to the device", rc);
    if ((rc = TavoGetAxis(handle, axes, 3, &made)) != 0) {
        failed = fail("getting the axis handles", rc);
        made = 0;
    }
    for (uint32_t i = 0; i < made; ++i) {
        uint16_t status = 0;
        int64_t counts = 0;
        double units = 0.0;
        if ((rc = TavoGetPosition(axes[i], &status, &counts)) != 0 ||
            (rc = TavoIncrPosToDouble(counts, &units)) != 0) {
            failed = fail("reading a position", rc);
            continue;
        }
        printf("axis %" PRIu32 ": %12.4f units  %14" PRId64 " counts  status 0x%04x\n", i, units,
               counts, (unsigned)status);
    }
    TavoClose(handle);
    return failed;
}
