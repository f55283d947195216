// Time-outs of a connection: the bound of the connection attempt and the
// send and receive time-out that TavoSetTimeout sets. Elapsed times are
// checked only loosely: long enough to tell the time-outs apart, with
// generous upper bounds.
#include "connection_test_support.h"
#include "tavosim/commands.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
        ok_ = listener_ >= 0 &&
              ::bind(listener_, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0 &&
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
                                           ConnectCase{-30, 90, 2500}, ConnectCase{400, 380, 2800}),
                         [](const auto &info) {
                             const int32_t v = info.param.timeout;
                             return (v < 0 ? "Minus" + std::to_string(-int64_t{v})
                                           : std::to_string(v)) +
                                    "Ms";
                         });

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

INSTANTIATE_TEST_SUITE_P(
    Values, SetTimeout,
    ::testing::Values(TimeoutCase{20, 100}, TimeoutCase{-1, 100}, TimeoutCase{0, 100},
                      TimeoutCase{100, 100}, TimeoutCase{250, 250}, TimeoutCase{12345, 12345}),
    [](const auto &info) {
        const int32_t v = info.param.given;
        return (v < 0 ? "Minus" + std::to_string(-int64_t{v}) : std::to_string(v)) + "Ms";
    });

TEST_F(ConnectionTest, SilentDeviceIsWaitedForTheShortestTimeout)
{
    const int32_t handle = Open();
    ASSERT_EQ(TavoSetTimeout(handle, 20), 0u);
    device.scriptOnce(cmd::GetInterfaceVersion, Reply::NoAnswer());
    uint32_t word = 0;
    const auto start = Clock::now();
    EXPECT_EQ(TavoGetInterfaceVersion(handle, &word), Tavo_ConnTimeout);
    const int64_t elapsed = MillisSince(start);
    EXPECT_GE(elapsed, 80);   // not 20 ms
    EXPECT_LT(elapsed, 2500); // not the 3000 ms of a new connection
    EXPECT_EQ(TavoClose(handle), 0u);
}

// The frame {code, 12 + payload, counter} as it goes on the wire.
std::vector<uint8_t> WireFrame(uint32_t code, uint32_t counter, const std::vector<uint8_t> &payload)
{
    std::vector<uint8_t> frame = U32(code);
    for (uint32_t v : {static_cast<uint32_t>(12 + payload.size()), counter}) {
        const auto bytes = U32(v);
        frame.insert(frame.end(), bytes.begin(), bytes.end());
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// `count` frames with a counter that no request carries.
std::vector<uint8_t> StaleFrames(size_t count, size_t payload)
{
    std::vector<uint8_t> bytes;
    const auto one = WireFrame(cmd::GetInterfaceVersion | 0x80000000u, 0x7FFF0000u,
                               std::vector<uint8_t>(payload, 0x5A));
    for (size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), one.begin(), one.end());
    return bytes;
}

constexpr int32_t kShortTimeout = 500;
// What a scheduler may add to a wait; far below what the devices below
// would hold a call for (seconds).
constexpr int64_t kMargin = 350;

struct TalkativeCase {
    const char *name;
    Reply reply;
};

class TalkativeDevice : public ConnectionTest,
                        public ::testing::WithParamInterface<TalkativeCase> {};

// However the device goes on sending, the wait for the reply ends at the
// time-out counted from its start.
TEST_P(TalkativeDevice, CannotHoldACallPastTheTimeout)
{
    const int32_t handle = Open();
    ASSERT_EQ(TavoSetTimeout(handle, kShortTimeout), 0u);
    device.scriptOnce(cmd::GetInterfaceVersion, GetParam().reply);
    uint32_t word = 0;
    const auto start = Clock::now();
    EXPECT_EQ(TavoGetInterfaceVersion(handle, &word), Tavo_ConnTimeout);
    const int64_t elapsed = MillisSince(start);
    EXPECT_GE(elapsed, kShortTimeout - 20);
    EXPECT_LT(elapsed, kShortTimeout + kMargin);
    int32_t status = -1;
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
    EXPECT_EQ(status, LinkStatus_Timeout);
    TavoClose(handle);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TalkativeDevice,
    ::testing::Values(
        // A frame with another counter every 100 ms, for 10 s.
        TalkativeCase{"EndlessStaleFrames",
                      Reply::RawBytes(StaleFrames(100, 4)).chunked(16, 100ms)},
        // Full-size frames back to back, for about 3 s.
        TalkativeCase{"FullSizeStaleFrames",
                      Reply::RawBytes(StaleFrames(2500, 1588)).chunked(1600, 1ms)},
        // The right reply, one byte every 100 ms: each byte within the
        // socket's time-out, the whole frame not.
        TalkativeCase{"TrickledReply",
                      Reply::WithPayload(InterfaceVersion(1, 4)).chunked(1, 100ms)}),
    [](const auto &info) { return std::string(info.param.name); });

// A packaged read bounds the wait for each package: after the first
// package, frames with other counters do not hold it.
TEST_F(ConnectionTest, PackagedReadCannotBeHeldBetweenPackages)
{
    const int32_t handle = Open();
    ASSERT_EQ(TavoSetTimeout(handle, kShortTimeout), 0u);
    device.onRequest(cmd::Get_ParameterList, [](const tavosim::Frame &request) {
        // Package 1 of 2, then a frame with another counter every 100 ms.
        auto bytes = WireFrame(cmd::Get_ParameterList | 0x80000000u, request.counter,
                               {0, 0, 1, 2, 'a', 'b', 'c', 'd'});
        for (int i = 0; i < 60; ++i) {
            const auto stale = WireFrame(cmd::Get_ParameterList | 0x80000000u,
                                         request.counter + 100, {0, 0, 2, 2, 'x', 'x', 'x', 'x'});
            bytes.insert(bytes.end(), stale.begin(), stale.end());
        }
        return Reply::RawBytes(bytes).chunked(20, 100ms);
    });
    std::vector<uint8_t> buffer(4000);
    int32_t length = -1;
    const auto start = Clock::now();
    EXPECT_EQ(
        TavoGet_ParameterList(handle, buffer.data(), static_cast<int32_t>(buffer.size()), &length),
        Tavo_ConnTimeout);
    EXPECT_LT(MillisSince(start), kShortTimeout + 100 + kMargin);
    TavoClose(handle);
}

// A close from a second thread while a call is held by such a device waits
// for that call, which ends at its time-out, and then for its own exchange.
TEST_F(ConnectionTest, CloseFromAnotherThreadReturnsWithinTwiceTheTimeout)
{
    const int32_t handle = Open();
    ASSERT_EQ(TavoSetTimeout(handle, kShortTimeout), 0u);
    device.scriptOnce(cmd::GetInterfaceVersion,
                      Reply::RawBytes(StaleFrames(100, 4)).chunked(16, 100ms));
    const size_t before = device.requestCount();
    std::thread caller([&] {
        uint32_t word = 0;
        EXPECT_EQ(TavoGetInterfaceVersion(handle, &word), Tavo_ConnTimeout);
    });
    ASSERT_TRUE(device.waitForRequests(before + 1, 5s));
    const auto start = Clock::now();
    TavoClose(handle);
    EXPECT_LT(MillisSince(start), 2 * kShortTimeout + kMargin);
    caller.join();
    int32_t status = 0;
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), Tavo_InvalidHandle);
}

struct CutCase {
    const char *name;
    size_t chunk;                    // the reply arrives in pieces of this size...
    std::chrono::milliseconds pause; // ...this far apart
};

class CutFrame : public ConnectionTest, public ::testing::WithParamInterface<CutCase> {};

// A time-out in the middle of a frame: the next exchange reads past the
// rest of that frame first. Here the rest is itself a frame carrying the
// next exchange's counter and a wrong value, which a transport that lost
// its place in the stream would take as the answer.
TEST_P(CutFrame, NextExchangeSkipsTheRestOfTheFrame)
{
    const int32_t handle = Open();
    ASSERT_EQ(TavoSetTimeout(handle, kShortTimeout), 0u);
    const auto next = static_cast<uint32_t>(Record(handle)->Counter + 1);
    const auto decoy = WireFrame(cmd::GetInterfaceVersion | 0x80000000u, next, U32(0x0BADF00Du));
    const auto cut = WireFrame(cmd::GetInterfaceVersion | 0x80000000u, 0x7FFF0000u, decoy);
    device.scriptOnce(cmd::GetInterfaceVersion,
                      Reply::RawBytes(cut).chunked(GetParam().chunk, GetParam().pause));
    uint32_t word = 0;
    const auto start = Clock::now();
    EXPECT_EQ(TavoGetInterfaceVersion(handle, &word), Tavo_ConnTimeout);
    EXPECT_LT(MillisSince(start), kShortTimeout + kMargin);
    // Long enough for the rest of the cut frame and then the real answer.
    ASSERT_EQ(TavoSetTimeout(handle, 3000), 0u);
    EXPECT_EQ(TavoGetInterfaceVersion(handle, &word), 0u);
    EXPECT_EQ(word, 0x01040000u);
    int32_t status = -1;
    EXPECT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
    EXPECT_EQ(status, LinkStatus_Ok);
    EXPECT_EQ(TavoClose(handle), 0u);
}

// With a time-out of 500 ms: 8 header bytes at 0 ms and the rest from
// 700 ms; the header and 2 payload bytes at 0 ms and the rest at 700 ms; the
// header by 400 ms and the payload (the decoy whole) from 600 ms.
INSTANTIATE_TEST_SUITE_P(Faults, CutFrame,
                         ::testing::Values(CutCase{"InTheHeader", 8, 700ms},
                                           CutCase{"InThePayload", 14, 700ms},
                                           CutCase{"AfterTheHeader", 4, 200ms}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
