/*
 * Hands out 127.x.y.z addresses and converts them between dotted text and host-order integers. The
 * process id and one atomic counter choose each fresh address. Stepping to a neighbour is integer
 * arithmetic between the parser and the formatter.
 */
#include "tavosim/net.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace tavosim {

namespace {
std::atomic<uint32_t> g_counter{0};

// x in 1..254 and y in 0..255 from the pid; z in 1..254 from the counter.
// Every 254 calls the counter carries into y so that a long-running test
// process does not reuse its own addresses.
std::string AddressFor(uint32_t pid, uint32_t n)
{
    const uint32_t base = pid % (254u * 256u);
    const uint32_t slot = (base + (n / 254u) * 7919u) % (254u * 256u);
    const uint32_t x = 1 + slot / 256u;
    const uint32_t y = slot % 256u;
    const uint32_t z = 1 + n % 254u;
    char text[20];
    std::snprintf(text, sizeof text, "127.%u.%u.%u", x, y, z);
    return text;
}
} // namespace

std::string UniqueLoopbackAddress()
{
    return AddressFor(static_cast<uint32_t>(getpid()), g_counter.fetch_add(1));
}

std::string NextLoopbackAddress(const std::string &address)
{
    uint32_t ip = ParseIPv4(address);
    do {
        ++ip;
        if ((ip & 0xFF000000u) != 0x7F000000u)
            ip = 0x7F010001u;
    } while ((ip & 0xFFu) == 0 || (ip & 0xFFu) == 255 || (ip & 0x00FFFF00u) == 0);
    return FormatIPv4(ip);
}

uint32_t ParseIPv4(const std::string &text)
{
    uint32_t result = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            throw std::invalid_argument("not a dotted IPv4 address: '" + text + "'");
        uint32_t octet = 0;
        std::size_t digits = 0;
        // A fourth digit is read only so that the length check can reject it; stopping there also
        // keeps octet from overflowing.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            octet = octet * 10 + static_cast<uint32_t>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (octet > 255 || digits > 3)
            throw std::invalid_argument("IPv4 octet out of range in '" + text + "'");
        result = (result << 8) | octet;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                throw std::invalid_argument("not a dotted IPv4 address: '" + text + "'");
            ++i;
        }
    }
    if (i != text.size())
        throw std::invalid_argument("trailing text after IPv4 address: '" + text + "'");
    return result;
}

std::string FormatIPv4(uint32_t ip)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
                  ip & 0xFF);
    return text;
}

} // namespace tavosim
