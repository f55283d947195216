/*
 * Checks the address helpers with fixed pairs of text and number, malformed text and a long run of
 * generated addresses. Numbers are in host order, and what the generator returns goes back through
 * ParseIPv4 so that its octets can be tested by shift and mask.
 */
#include "tavosim/net.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

TEST(ParseIPv4, FirstOctetIsMostSignificant)
{
    struct Case {
        const char *text;
        uint32_t value;
    };
    for (const Case &c :
         {Case{"127.0.0.1", 0x7F000001u}, Case{"192.168.1.20", 0xC0A80114u}, Case{"0.0.0.0", 0u},
          Case{"255.255.255.255", 0xFFFFFFFFu}, Case{"10.0.255.7", 0x0A00FF07u}}) {
        EXPECT_EQ(tavosim::ParseIPv4(c.text), c.value) << c.text;
        EXPECT_EQ(tavosim::FormatIPv4(c.value), c.text);
    }
}

TEST(ParseIPv4, RejectsWhatIsNoDottedAddress)
{
    for (const char *bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.x", "a.b.c.d", "1..2.3",
                            "1.2.3.4 ", "0001.2.3.4"})
        EXPECT_THROW(tavosim::ParseIPv4(bad), std::invalid_argument) << bad;
}

TEST(UniqueLoopbackAddress, DiffersOnEveryCallAndStaysInLoopback)
{
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string a = tavosim::UniqueLoopbackAddress();
        const uint32_t ip = tavosim::ParseIPv4(a);
        EXPECT_EQ(ip >> 24, 127u);
        EXPECT_NE(ip, 0x7F000001u);
        EXPECT_NE(ip & 0xFF, 0u);
        EXPECT_NE(ip & 0xFF, 255u);
        EXPECT_TRUE(seen.insert(a).second) << a << " came twice";
    }
}

TEST(NextLoopbackAddress, SkipsNetworkAndBroadcastOctets)
{
    EXPECT_EQ(tavosim::NextLoopbackAddress("127.1.2.3"), "127.1.2.4");
    EXPECT_EQ(tavosim::NextLoopbackAddress("127.1.2.254"), "127.1.3.1");
    EXPECT_EQ(tavosim::NextLoopbackAddress("127.255.255.254"), "127.1.0.1");
}

} // namespace
