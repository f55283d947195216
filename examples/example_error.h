/* example_error.h: how the examples report a failure. Every result code has
 * a name and a message in the library (TavoGetErrorInfo); a code it does not
 * know is a status number that the device sent back unchanged. */
#ifndef EXAMPLE_ERROR_H
#define EXAMPLE_ERROR_H

#include <inttypes.h>
#include <stdio.h>

#include <tavolink.h>

static inline int example_fail(const char *program, const char *what, uint32_t code)
{
    char name[64] = "";
    char message[256] = "";
    if (TavoGetErrorInfo(code, name, sizeof name, message, sizeof message) != 0)
        fprintf(stderr, "%s: %s failed: device status %" PRIu32 "\n", program, what, code);
    else
        fprintf(stderr, "%s: %s failed: %s (0x%08" PRIx32 "): %s\n", program, what, name, code,
                message);
    return 1;
}

#endif
