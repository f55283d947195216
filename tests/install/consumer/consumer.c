/* Prints the library's identification and, given a device address, the
 * device's firmware version: "driver 58216930 firmware 00012345". */
#include <stdio.h>

#include <tavolink.h>

int main(int argc, char **argv)
{
    char id[16] = "";
    char firmware[32] = "";
    uint32_t address = 0;
    int32_t handle = 0;
    uint32_t rc = TavoGetDriverID(id, sizeof id);
    /* The && chain stops at the first failure and leaves that code in rc. Without an argument rc
       stays 0 and no connection is opened. TavoClose runs only after a successful open, and its
       result replaces rc. */
    if (rc == 0 && argc > 1 && (rc = TavoGetHostIP(argv[1], &address)) == 0 &&
        (rc = TavoOpen(address, &handle, 0, firmware, sizeof firmware)) == 0)
        rc = TavoClose(handle);
    if (rc != 0) {
        char name[64] = "", message[256] = "";
        TavoGetErrorInfo(rc, name, sizeof name, message, sizeof message);
        fprintf(stderr, "consumer: %s: %s\n", name, message);
        return 1;
    }
    printf("driver %s firmware %s\n", id, argc > 1 ? firmware : "-");
    return 0;
}
