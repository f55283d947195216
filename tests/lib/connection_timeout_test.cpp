// Time-outs of a connection: the bound of the connection attempt and the
// send and receive time-out that TavoSetTimeout sets. Elapsed times are
// checked only loosely: long enough to tell the time-outs apart, with
// generous upper bounds.
#include "connection_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>

using namespace conntest;
using tavosim::Reply;

namespace {

using Clock = std::chrono::steady_clock;

int64_t MillisSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A listener on port 1050 whose accept queue is full: the kernel drops
// further connection requests, so a connection attempt lasts until its
// time-out expires.
class UnansweredListener {
public:
    UnansweredListener() : address_(tavosim::ParseIPv4(tavosim::UniqueLoopbackAddress()))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const sockaddr_in sa = Address();
        ok_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0 &&
              ::listen(listener_, 0) == 0;
        // A backlog of 0 holds one connection that is never accepted.
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ok_ = ok_ && ::connect(filler_, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0;
    }
    ~UnansweredListener()
    {
        ::close(filler_);
        ::close(listener_);
    }
    bool ok() const { return ok_; }
    uint32_t address() const { return address_; }

private:
    sockaddr_in Address() const
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(1050);
        sa.sin_addr.s_addr = htonl(address_);
        return sa;
    }

    uint32_t address_;
    int listener_ = -1;
    int filler_ = -1;
    bool ok_ = false;
};

struct ConnectCase {
    int32_t timeout;
    int64_t atLeastMs;
    int64_t belowMs;
};

class ConnectTimeout : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectTimeout, BoundsTheConnectionAttempt)
{
    const ConnectCase c = GetParam();
    UnansweredListener listener;
    ASSERT_TRUE(listener.ok());
    const int descriptors = OpenDescriptors();
    int32_t handle = -1;
    const auto start = Clock::now();
    EXPECT_EQ(TavoOpen(listener.address(), &handle, c.timeout, nullptr, 0), Tavo_CantConnect);
    const int64_t elapsed = MillisSince(start);
    EXPECT_GE(elapsed, c.atLeastMs);
    EXPECT_LT(elapsed, c.belowMs);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// 0 means 3000 ms; anything below 100 ms becomes 100 ms.
INSTANTIATE_TEST_SUITE_P(Normalised, ConnectTimeout,
                         ::testing::Values(ConnectCase{0, 2800, 20000}, ConnectCase{50, 90, 2500},
                                           ConnectCase{-30, 90, 2500}, ConnectCase{400, 380, 2800}));

// The send and receive time-outs of the connection's command socket.
std::pair<int64_t, int64_t> SocketTimeouts(const Connection &conn)
{
    timeval receive{};
    timeval send{};
    socklen_t len = sizeof receive;
    ::getsockopt(conn.Link.Socket, SOL_SOCKET, SO_RCVTIMEO, &receive, &len);
    len = sizeof send;
    ::getsockopt(conn.Link.Socket, SOL_SOCKET, SO_SNDTIMEO, &send, &len);
    const auto ms = [](const timeval &tv) { return int64_t{tv.tv_sec} * 1000 + tv.tv_usec / 1000; };
    return {ms(receive), ms(send)};
}

// The kernel keeps time-outs in clock ticks, rounded up.
void ExpectTimeouts(const Connection &conn, int64_t ms)
{
    const auto [receive, send] = SocketTimeouts(conn);
    EXPECT_GE(receive, ms);
    EXPECT_LT(receive, ms + 20);
    EXPECT_GE(send, ms);
    EXPECT_LT(send, ms + 20);
}

struct TimeoutCase {
    int32_t given;
    int64_t set;
};

class SetTimeout : public ConnectionTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(SetTimeout, SetsBothSocketTimeoutsToAtLeast100)
{
    const int32_t handle = Open();
    const Connection *conn = Record(handle);
    ASSERT_NE(conn, nullptr);
    ExpectTimeouts(*conn, 3000);
    EXPECT_EQ(TavoSetTimeout(handle, GetParam().given), 0u);
    ExpectTimeouts(*conn, GetParam().set);
    EXPECT_EQ(TavoClose(handle), 0u);
}

INSTANTIATE_TEST_SUITE_P(Values, SetTimeout,
                         ::testing::Values(TimeoutCase{20, 100}, TimeoutCase{-1, 100}, TimeoutCase{0, 100},
                                           TimeoutCase{100, 100}, TimeoutCase{250, 250},
                                           TimeoutCase{12345, 12345}));

TEST_F(ConnectionTest, SilentDeviceIsWaitedForTheShortestTimeout)
{
    const int32_t handle = Open();
    ASSERT_EQ(TavoSetTimeout(handle, 20), 0u);
    device.scriptOnce(kGetInterfaceVersion, Reply::NoAnswer());
    uint32_t word = 0;
    const auto start = Clock::now();
    EXPECT_EQ(TavoGetInterfaceVersion(handle, &word), Tavo_ConnTimeout);
    const int64_t elapsed = MillisSince(start);
    EXPECT_GE(elapsed, 80); // not 20 ms
    EXPECT_LT(elapsed, 2500); // not the 3000 ms of a new connection
    EXPECT_EQ(TavoClose(handle), 0u);
}

} // namespace
