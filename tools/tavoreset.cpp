// tavoreset hostname: makes one device restart.
//
// Everything goes to standard error, and the texts are fixed: scripts match
// them. The exit status is 0 only after the reset was sent.
#include "tavolink.h"

#include <cstdio>

namespace {

constexpr int kFailure = 1;

// The line number that the error line reports for each step; scripts and
// support staff know the steps by them.
constexpr int kLineLookup = 31;
constexpr int kLineOpen = 33;
constexpr int kLineReset = 35;

// Time allowed for reaching the device, in ms.
constexpr int32_t kConnectTimeout = 5000;

int Usage(const char *self)
{
    std::fprintf(stderr,
                 "Usage: %s hostname\nWhere 'hostname' is the hostname of the Tavo device, \n",
                 self);
    std::fprintf(stderr, "or the IP-address of the Tavo device\n");
    return kFailure;
}

int Failed(uint32_t result, int line)
{
    std::fprintf(stderr, "\nError %08x in line %d, exiting\n", static_cast<unsigned>(result), line);
    return kFailure;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return Usage(argc > 0 ? argv[0] : "tavoreset");

    uint32_t address = 0;
    if (uint32_t r = TavoGetHostIP(argv[1], &address))
        return Failed(r, kLineLookup);
    int32_t handle = 0;
    if (uint32_t r = TavoOpen(address, &handle, kConnectTimeout, nullptr, 0))
        return Failed(r, kLineOpen);
    // The reset closes the command socket; the process ends right after it,
    // which releases the rest of the connection.
    if (uint32_t r = TavoReset(handle))
        return Failed(r, kLineReset);
    return 0;
}
