// Packaged table transfers against a scripted device. Reads: packages joined
// by number, counters of the following packages, short packages, buffer
// sizes, data status, time-outs and packages outside the layout. Writes: the
// split into packages, the end mark, refused packages and the length limit.
#include "device_call_support.h"

#include "connection_record.h"
#include "exported.h"

#include "tavosim/frame.h"
#include "tavosim/commands.h"

#include <algorithm>
#include <numeric>

using namespace devtest;
using tavosim::Reply;

namespace {

// Each package owns a slot of this size in the joined answer, whatever it carries: package n
// starts at (n - 1) * 1400.
constexpr size_t kData = 1400;

// A reply package: [0, data status, number, total, data...].
Bytes Package(uint8_t number, uint8_t total, const Bytes &data, uint8_t status = 0)
{
    // The data is taken at whatever length it has, which lets the tests build short, empty and
    // overlong packages.
    Bytes p{0, status, number, total};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// Data bytes that tell packages and positions apart.
Bytes Data(size_t length, uint8_t seed)
{
    Bytes d(length);
    // Two seeds give different bytes at every position. As 7 is odd, a run goes through all 256
    // values before it repeats.
    for (size_t i = 0; i < length; ++i)
        d[i] = static_cast<uint8_t>(seed + i * 7);
    return d;
}

// PerAxis decides three things: which handle the call gets, whether the request carries an axis
// byte, and which code a data status of 2 becomes.
struct ReadCase {
    const char *Name;
    uint32_t (*Call)(int32_t, uint8_t *, int32_t, int32_t *);
    uint32_t Code;
    bool PerAxis;
};

// The order matters: two tests take Get_ParameterList as kReads[2].
const ReadCase kReads[] = {
    {"Get_SPC_Value", TavoGet_SPC_Value, cmd::Get_SPC_Value, false},
    {"Get_MeasSerie_Value", TavoGet_MeasSerie_Value, cmd::Get_MeasSerie_Value, true},
    {"Get_ParameterList", TavoGet_ParameterList, cmd::Get_ParameterList, false},
    {"Get_ErrorCompTable", TavoGet_ErrorCompTable, cmd::Get_ErrorCompTable, true},
};

class PackagedRead : public DeviceCall {
protected:
    // Runs the read on axis 1 or on the connection, into a buffer of 5000
    // bytes prefilled with 0xEE of which the call is given `size`.
    uint32_t Read(const ReadCase &c, int32_t size)
    {
        // The 64 bytes behind the announced size are a guard that shows a write past it. They also
        // give the call a valid pointer when size is zero or negative.
        out.assign(std::max<int32_t>(size, 0) + 64, 0xEE);
        // No read gives -7, so a call that leaves the length alone is noticed.
        length = -7;
        return c.Call(c.PerAxis ? axes[1] : handle, out.data(), size, &length);
    }

    // The one request a read sends.
    static Bytes Request(const ReadCase &c) { return c.PerAxis ? Bytes{2} : Bytes{}; }

    // Covers the guard bytes as well as the part the call was given.
    bool Untouched() const
    {
        return std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; });
    }

    // Both members hold the result of the latest Read; the next one overwrites them.
    Bytes out;
    int32_t length = 0;
};

TEST_F(PackagedRead, PackagesAreJoinedInTheOrderOfTheirNumbers)
{
    const Bytes d1 = Data(kData, 1), d2 = Data(kData, 2), d3 = Data(kData, 3);
    // The number and not the arrival decides the place, so the first package to arrive may be
    // number 2 or 3.
    const std::vector<std::vector<int>> orders = {{1, 2, 3}, {2, 1, 3}, {3, 1, 2}, {3, 2, 1}};
    // Slot 0 is empty so that the package number, which starts at 1, can be the index.
    const Bytes *data[] = {nullptr, &d1, &d2, &d3};
    Bytes joined = d1;
    joined.insert(joined.end(), d2.begin(), d2.end());
    joined.insert(joined.end(), d3.begin(), d3.end());
    for (const ReadCase &c : kReads)
        for (const auto &order : orders) {
            SCOPED_TRACE(std::string(c.Name) + " order " + std::to_string(order[0]) +
                         std::to_string(order[1]) + std::to_string(order[2]));
            std::vector<Bytes> packages;
            for (int n : order)
                packages.push_back(Package(static_cast<uint8_t>(n), 3, *data[n]));
            device.script(c.Code, Reply::Packages(packages));
            device.clearLog();
            // The smallest buffer that is large enough: 3 * 1400 bytes and one spare.
            ASSERT_EQ(Read(c, 4201), 0u);
            EXPECT_EQ(length, 4200);
            EXPECT_EQ(Bytes(out.begin(), out.begin() + 4200), joined);
            // The spare byte must still be 0xEE: a complete answer gets no closing zero, although
            // the read insists on room for one.
            EXPECT_EQ(Bytes(out.begin() + 4200, out.end()), Bytes(out.size() - 4200, 0xEE));
            // One request brings the whole answer; the following packages are not asked for one by
            // one.
            EXPECT_EQ(Sent(c.Code), std::vector<Bytes>{Request(c)});
        }
}

TEST_F(PackagedRead, FollowingPackagesTakeTheNextCounters)
{
    device.reply(cmd::TavoKeyCmd, {0}); // to see the counter after the read
    for (const ReadCase &c : kReads) {
        SCOPED_TRACE(c.Name);
        // The device also sends a frame with a counter that is not the next
        // one; it belongs to no package and is passed over.
        device.onRequest(c.Code, [&](const tavosim::Frame &request) {
            // The frames are built by hand because the test must choose their counters itself. A
            // reply carries the request's code with the top bit set.
            Bytes raw;
            const uint32_t reply = c.Code | 0x80000000u;
            tavosim::AppendFrame(raw, reply, request.counter, Package(1, 2, Data(kData, 1)));
            // Claims to be package 2 but holds other data, so taking it would fail the comparison
            // with seed 2 below.
            tavosim::AppendFrame(raw, reply, request.counter + 5, Package(2, 2, Data(kData, 9)));
            tavosim::AppendFrame(raw, reply, request.counter + 1, Package(2, 2, Data(kData, 2)));
            return Reply::RawBytes(raw);
        });
        device.clearLog();
        ASSERT_EQ(Read(c, 2801), 0u);
        EXPECT_EQ(Bytes(out.begin() + kData, out.begin() + 2 * kData), Data(kData, 2));
        // Any further call would do here; its request shows where the read left the counter. If
        // the read went out with 10, its packages used 10 and 11, and this one must carry 12.
        ASSERT_EQ(TavoSetKey(handle, 1), 0u);
        const auto log = device.requests();
        ASSERT_EQ(log.size(), 2u);
        // The two packages used the request's counter and the next one.
        EXPECT_EQ(log[1].frame.counter, log[0].frame.counter + 2);
    }
}

TEST_F(PackagedRead, ShortPackagesAreFilledWithZeros)
{
    for (const ReadCase &c : kReads) {
        SCOPED_TRACE(c.Name);
        // Package 1 carries 100 data bytes, package 2 none, package 3 is last with 100.
        device.script(c.Code, Reply::Packages({Package(1, 3, Data(100, 1)), Package(2, 3, {}),
                                               Package(3, 3, Data(100, 3))}));
        ASSERT_EQ(Read(c, 5000), 0u);
        // The length counts whole slots, 3 * 1400, and not the 200 bytes that were carried.
        ASSERT_EQ(length, 4200);
        // The buffer was prefilled with 0xEE, so these zeros must have been written by the read
        // itself.
        Bytes expected(4200, 0);
        const Bytes d1 = Data(100, 1), d3 = Data(100, 3);
        std::copy(d1.begin(), d1.end(), expected.begin());
        std::copy(d3.begin(), d3.end(), expected.begin() + 2800);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 4200), expected);
    }
}

TEST_F(PackagedRead, DataBehindTheLayoutOfAFullPackageIsNotTaken)
{
    const ReadCase &c = kReads[2];
    Bytes data = Data(1496, 5); // a payload of 1500 bytes, the largest package
    device.script(c.Code, Reply::Packages({Package(1, 1, data)}));
    ASSERT_EQ(Read(c, 1401), 0u);
    EXPECT_EQ(length, 1400);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 1400), Bytes(data.begin(), data.begin() + 1400));
    // The package does have a byte for this place, 5 + 1400 * 7 = 9805, which is 0x4D in eight
    // bits. Finding 0xEE shows that it was dropped.
    EXPECT_EQ(out[1400], 0xEE);
}

TEST_F(PackagedRead, TheMostPackagesFit)
{
    std::vector<Bytes> packages;
    // 170 is the highest total a read accepts; a total of 171 is refused as outside the layout.
    // The number doubles as the seed, so each slot has its own content.
    for (int n = 1; n <= 170; ++n) {
        const auto number = static_cast<uint8_t>(n);
        packages.push_back(Package(number, 170, Data(kData, number)));
    }
    device.script(cmd::Get_ParameterList, Reply::Packages(packages));
    ASSERT_EQ(Read(kReads[2], 238001), 0u);
    EXPECT_EQ(length, 238000);
    // Package 170 fills bytes 236600 to 237999.
    EXPECT_EQ(Bytes(out.begin() + 169 * kData, out.begin() + 170 * kData), Data(kData, 170));
}

TEST_F(PackagedRead, ABufferWithoutRoomForAZeroGetsACutAnswer)
{
    const Bytes d1 = Data(kData, 1), d2 = Data(kData, 2), d3 = Data(kData, 3);
    for (const ReadCase &c : kReads) {
        device.script(c.Code,
                      Reply::Packages({Package(1, 3, d1), Package(2, 3, d2), Package(3, 3, d3)}));
        // 4200 would hold the data but not the zero, so it counts as too small: 4199 data bytes
        // and a zero are written. With size 1 the zero is all that fits.
        for (int32_t size : {4200, 4199, 1401, 1}) {
            SCOPED_TRACE(std::string(c.Name) + " size " + std::to_string(size));
            ASSERT_EQ(Read(c, size), Tavo_BufferTooSmall);
            // The full length is reported even when the answer is cut, so a caller can repeat the
            // read with length + 1 bytes.
            EXPECT_EQ(length, 4200);
            Bytes joined = d1;
            joined.insert(joined.end(), d2.begin(), d2.end());
            joined.insert(joined.end(), d3.begin(), d3.end());
            Bytes expected(out.size(), 0xEE);
            std::copy_n(joined.begin(), size - 1, expected.begin());
            expected[static_cast<size_t>(size - 1)] = 0;
            // Comparing the whole buffer also proves that nothing was written behind the announced
            // size.
            EXPECT_EQ(out, expected);
        }
        // Without room even for the zero nothing may be written, but the length is still reported.
        for (int32_t size : {0, -1, -4201}) {
            SCOPED_TRACE(std::string(c.Name) + " size " + std::to_string(size));
            EXPECT_EQ(Read(c, size), Tavo_BufferTooSmall);
            EXPECT_EQ(length, 4200);
            EXPECT_TRUE(Untouched());
        }
    }
}

TEST_F(PackagedRead, DataStatusEndsTheReadAtTheFirstPackage)
{
    for (const ReadCase &c : kReads)
        for (uint8_t status : {1, 2, 3, 0xFF}) {
            SCOPED_TRACE(std::string(c.Name) + " status " + std::to_string(status));
            // Announced as the first of two: the library must not wait for the second.
            device.script(c.Code, Reply::Packages({Package(1, 2, Data(kData, 1), status)}));
            // Only an axis read turns status 2 into Tavo_InvChannel; on the connection it means no
            // data, like the other non-zero values.
            const uint32_t expected = c.PerAxis && status == 2 ? Tavo_InvChannel : Tavo_NoData;
            EXPECT_EQ(Read(c, 5000), expected);
            // The length is that of the one package received.
            EXPECT_EQ(length, static_cast<int32_t>(4 + kData));
            EXPECT_TRUE(Untouched());
        }
}

TEST_F(PackagedRead, APackageThatComesTwiceIsStoredAgainAndTheRestIsAwaited)
{
    const Bytes d1 = Data(kData, 1), again = Data(kData, 4), d2 = Data(kData, 2);
    for (const ReadCase &c : kReads) {
        SCOPED_TRACE(c.Name);
        // Three packages arrive for a total of two. A read that counted arrivals would stop after
        // the repeated package 1 and miss package 2.
        device.script(
            c.Code, Reply::Packages({Package(1, 2, d1), Package(1, 2, again), Package(2, 2, d2)}));
        ASSERT_EQ(Read(c, 2801), 0u);
        EXPECT_EQ(length, static_cast<int32_t>(2 * kData));
        // The later copy replaces the earlier one.
        EXPECT_EQ(Bytes(out.begin(), out.begin() + kData), again);
        EXPECT_EQ(Bytes(out.begin() + kData, out.begin() + 2 * kData), d2);
    }
}

TEST_F(PackagedRead, ExchangeErrorsEndTheRead)
{
    // Keeps the wait for the missing package short.
    ASSERT_EQ(TavoSetTimeout(handle, 150), 0u);
    for (const ReadCase &c : kReads) {
        SCOPED_TRACE(c.Name);
        // Package 2 of 3 never comes.
        device.script(c.Code, Reply::Packages({Package(1, 3, Data(kData, 1))}));
        EXPECT_EQ(Read(c, 5000), Tavo_ConnTimeout);
        // Read preset the length to -7, so the call itself must have set it to 0.
        EXPECT_EQ(length, 0);
        EXPECT_TRUE(Untouched());
        int32_t status = 0;
        ASSERT_EQ(TavoGetConnectionStatus(handle, &status), 0u);
        // The time-out is also kept as the connection's status. The connection stays usable all
        // the same: the next read below gets the device's error frame.
        EXPECT_EQ(status, 2);

        device.script(c.Code, Reply::ErrorFrame(0xC0000001u));
        EXPECT_EQ(Read(c, 5000), Tavo_AccNotAllowed);
        EXPECT_EQ(length, 0);
        EXPECT_TRUE(Untouched());
    }
}

TEST_F(PackagedRead, PackagesOutsideTheLayoutAreRefused)
{
    struct {
        const char *Name;
        std::vector<Bytes> Packages;
    } const cases[] = {
        // The bad package is the last one sent, so that no package is left on
        // the stream for the next case.
        {"number 0", {Package(1, 2, Data(kData, 1)), Package(0, 2, Data(kData, 2))}},
        {"first number 0", {Package(0, 1, Data(kData, 1))}},
        {"number above the total", {Package(1, 2, Data(kData, 1)), Package(3, 2, Data(kData, 2))}},
        {"number 255 of 3", {Package(255, 3, Data(kData, 1))}},
        {"a total of 0", {Package(1, 0, Data(kData, 1))}},
        {"a total of 171", {Package(1, 171, Data(kData, 1))}},
        {"a payload of 1501 bytes", {Package(1, 1, Data(1497, 1))}},
        {"a later payload of 1501 bytes",
         {Package(1, 2, Data(kData, 1)), Package(2, 2, Data(1497, 2))}},
        {"a first package of 3 bytes", {{0, 0, 1}}},
        {"a first package of 1 byte", {{0}}},
        {"a later package of 2 bytes", {Package(1, 2, Data(kData, 1)), {0, 0}}},
    };
    for (const ReadCase &c : kReads)
        for (const auto &bad : cases) {
            SCOPED_TRACE(std::string(c.Name) + ": " + bad.Name);
            device.script(c.Code, Reply::Packages(bad.Packages));
            EXPECT_EQ(Read(c, 5000), Tavo_InvalidResponse);
            // Several cases begin with a good package. It must not reach the caller's buffer
            // either, so nothing may be copied out before the whole answer is accepted.
            EXPECT_TRUE(Untouched());
        }
}

TEST_F(PackagedRead, PackagesLeftByAnEndedReadAreNotTakenAsLaterAnswers)
{
    Connection *conn = nullptr;
    ASSERT_EQ(Tavo_LookupConnection(handle, &conn), 0u);
    // The read starts with the counter the connection is at, or with one
    // whose announced packages run past 2^31 - 1 or past 2^32 - 1 (the
    // counter goes on as the device's unsigned field does).
    const uint32_t starts[] = {static_cast<uint32_t>(conn->Counter), 0x7FFFFFFDu, 0xFFFFFFFDu};
    for (const uint32_t start : starts)
        for (const ReadCase &c : kReads) {
            SCOPED_TRACE(std::string(c.Name) + " from counter " + std::to_string(start));
            // Set again for each read, because the calls of the previous round have moved the
            // counter on.
            conn->Counter = static_cast<int32_t>(start);
            // Package 2 is outside the layout; package 3 still follows on the
            // stream with the counter that the next request would get.
            device.scriptOnce(c.Code, Reply::Packages({Package(1, 3, Data(kData, 1)),
                                                       Package(0, 3, Data(kData, 2)),
                                                       Package(3, 3, Data(kData, 3))}));
            // Answers the second read, after the reply scripted once has been used up.
            device.script(c.Code, Reply::Packages({Package(1, 1, Data(10, 9))}));
            EXPECT_EQ(Read(c, 5000), Tavo_InvalidResponse);
            // If the counter went on only by the packages received, the left-over package 3 would
            // match this request and be taken as its answer.
            ASSERT_EQ(Read(c, 5000), 0u);
            // A package of 10 data bytes still counts as a full slot.
            EXPECT_EQ(length, static_cast<int32_t>(kData));
            const Bytes expected = Data(10, 9);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        }
}

TEST_F(PackagedRead, HandlesOfTheWrongKindSendNothing)
{
    // Fetched before the log is cleared, so that requests sent for it are not counted below.
    const int32_t port = Port();
    device.clearLog();
    uint8_t buffer[16];
    for (const ReadCase &c : kReads) {
        // Swaps the kinds: an axis read gets the connection handle, and a connection read gets an
        // axis handle.
        const int32_t wrong = c.PerAxis ? handle : axes[0];
        for (int32_t h : {0, wrong, port}) {
            int32_t len = 99;
            EXPECT_EQ(c.Call(h, buffer, sizeof buffer, &len), Tavo_InvalidHandle) << c.Name;
            // The length is cleared even when the handle is refused; it was 99 before the call.
            EXPECT_EQ(len, 0) << c.Name;
        }
    }
    EXPECT_EQ(device.requestCount(), 0u);
}

// ---- writes ------------------------------------------------------------------

struct WriteCase {
    const char *Name;
    uint32_t (*Call)(int32_t, const uint8_t *, uint32_t);
    uint32_t Code;
    // The code the call returns when the device answers a package with a non-zero status.
    uint32_t Refused;
};

const WriteCase kWrites[] = {
    {"Set_ParameterList", TavoSet_ParameterList, cmd::Set_ParameterList, Tavo_InvParamList},
    {"Set_ErrorCompTable", TavoSet_ErrorCompTable, cmd::Set_ErrorCompTable, Tavo_InvCmpTable},
};

uint32_t Write(const WriteCase &w, int32_t handle, const Bytes &list)
{
    return w.Call(handle, list.data(), static_cast<uint32_t>(list.size()));
}

// A list of `length` bytes whose only "#" is its last byte.
Bytes MarkedList(size_t length)
{
    // length must be at least 1, because the mark is written over the last byte.
    Bytes list(length);
    for (size_t i = 0; i < length; ++i)
        list[i] = static_cast<uint8_t>('A' + i % 26);
    list.back() = '#';
    return list;
}

// The request package k of n carrying `data` and the closing zero.
Bytes RequestPackage(uint8_t k, uint8_t n, const uint8_t *data, size_t count)
{
    // Two header bytes, the data and one zero, which stays from the initial fill: 1400 data bytes
    // make a package of 1403.
    Bytes p(count + 3, 0);
    p[0] = k;
    p[1] = n;
    std::copy_n(data, count, p.begin() + 2);
    return p;
}

using PackagedWrite = DeviceCall;

TEST_F(PackagedWrite, ListsAreSplitIntoPackagesOf1400Bytes)
{
    // The number of packages is length / 1400 + 1, since the closing zero needs a place too: 1399
    // gives 1, 1400 gives 2, and 11991 gives 9 with 791 bytes in the last.
    struct {
        size_t Length;
        std::vector<size_t> DataBytes; // list bytes of each package
    } const cases[] = {
        {2, {2}},
        {1399, {1399}},
        {1400, {1400, 0}}, // the closing zero goes alone in a last package
        {1401, {1400, 1}},
        {2799, {1400, 1399}},
        {2800, {1400, 1400, 0}},
        {11991, {1400, 1400, 1400, 1400, 1400, 1400, 1400, 1400, 791}},
    };
    for (const WriteCase &w : kWrites) {
        device.reply(w.Code, {0});
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(w.Name) + " length " + std::to_string(c.Length));
            const Bytes list = MarkedList(c.Length);
            device.clearLog();
            ASSERT_EQ(w.Call(handle, list.data(), static_cast<uint32_t>(list.size())), 0u);
            std::vector<Bytes> expected;
            const auto n = static_cast<uint8_t>(c.DataBytes.size());
            size_t from = 0;
            for (size_t k = 0; k < c.DataBytes.size(); ++k) {
                const auto number = static_cast<uint8_t>(k + 1);
                expected.push_back(RequestPackage(number, n, list.data() + from, c.DataBytes[k]));
                from += c.DataBytes[k];
            }
            EXPECT_EQ(Sent(w.Code), expected);
            // Counts requests of every code, so it fails if the write sends anything besides its
            // packages.
            EXPECT_EQ(Codes().size(), expected.size());
        }
    }
}

TEST_F(PackagedWrite, TheListEndsWithItsFirstMarkAfterByteZero)
{
    // The search starts at byte 1, so "#A=1#B" is cut at its second mark. A list without a mark is
    // sent as it is, and an empty one still makes a package that holds just the zero.
    struct {
        std::string Given;
        std::string SentList;
    } const cases[] = {
        {"P1=5#P2=7#", "P1=5#"},          {"#A=1#B", "#A=1#"}, {"##", "##"},
        {"#no end mark", "#no end mark"}, // only byte 0: the whole given length
        {"no end mark", "no end mark"},   {"x", "x"},          {"", ""},
    };
    for (const WriteCase &w : kWrites) {
        device.reply(w.Code, {0});
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(w.Name) + " '" + c.Given + "'");
            device.clearLog();
            const Bytes given(c.Given.begin(), c.Given.end());
            ASSERT_EQ(w.Call(handle, given.data(), static_cast<uint32_t>(given.size())), 0u);
            const Bytes list(c.SentList.begin(), c.SentList.end());
            const Bytes package = RequestPackage(1, 1, list.data(), list.size());
            EXPECT_EQ(Sent(w.Code), std::vector<Bytes>{package});
        }
        // Bytes behind the mark are neither sent nor counted.
        Bytes longList = MarkedList(20);
        // 30000 bytes are far beyond the limit of 11991, yet the call succeeds, because the limit
        // applies to the 20 bytes up to the mark.
        longList.resize(30000, 'Z');
        device.clearLog();
        ASSERT_EQ(w.Call(handle, longList.data(), static_cast<uint32_t>(longList.size())), 0u);
        EXPECT_EQ(Sent(w.Code), std::vector<Bytes>{RequestPackage(1, 1, longList.data(), 20)});
    }
}

TEST_F(PackagedWrite, ListsBeyondTheLimitAreRefusedBeforeAnythingIsSent)
{
    for (const WriteCase &w : kWrites) {
        device.reply(w.Code, {0});
        device.clearLog();
        // 11992 is one byte more than the longest list accepted.
        for (size_t length : {size_t{11992}, size_t{12000}, size_t{20000}}) {
            const Bytes list = MarkedList(length);
            // Handle 0 alone would give Tavo_InvalidHandle. Getting Tavo_ParamInvalid for it shows
            // that the length is checked before the handle.
            for (int32_t h : {handle, 0})
                EXPECT_EQ(Write(w, h, list), Tavo_ParamInvalid) << w.Name << " " << length;
            // With no mark the whole given length counts against the limit.
            Bytes unmarked(length, 'u');
            EXPECT_EQ(Write(w, handle, unmarked), Tavo_ParamInvalid);
        }
        EXPECT_EQ(device.requestCount(), 0u);
    }
}

TEST_F(PackagedWrite, ARefusedPackageEndsTheWrite)
{
    for (const WriteCase &w : kWrites)
        for (uint8_t status : {1, 2, 0xFF}) {
            SCOPED_TRACE(std::string(w.Name) + " status " + std::to_string(status));
            device.onRequest(w.Code, [status](const tavosim::Frame &request) {
                // Byte 0 of the request is the package number, so package 1 is accepted and
                // package 2 gets the status under test.
                const uint8_t answer = request.payload.at(0) == 2 ? status : 0;
                return Reply::WithPayload({answer});
            });
            // Makes three packages of 1400, 1400 and 200 bytes, which leaves one that must stay
            // unsent.
            const Bytes list = MarkedList(3000);
            device.clearLog();
            // The status value itself is lost: 1, 2 and 0xFF give the same code.
            EXPECT_EQ(w.Call(handle, list.data(), static_cast<uint32_t>(list.size())), w.Refused);
            const auto sent = Sent(w.Code);
            ASSERT_EQ(sent.size(), 2u); // package 3 is not sent
            EXPECT_EQ(sent[1][0], 2);
            EXPECT_EQ(sent[1][1], 3);
        }
}

TEST_F(PackagedWrite, ExchangeErrorsEndTheWrite)
{
    for (const WriteCase &w : kWrites) {
        SCOPED_TRACE(w.Name);
        const Bytes list = MarkedList(3000);
        // Lets package 1 through, so that the error frame meets a write already under way.
        device.scriptOnce(w.Code, Reply::WithPayload({0}));
        device.script(w.Code, Reply::ErrorFrame(0xC0000001u));
        device.clearLog();
        EXPECT_EQ(Write(w, handle, list), Tavo_AccNotAllowed);
        // Package 2 is not repeated after the error, and package 3 is not sent.
        EXPECT_EQ(Sent(w.Code).size(), 2u);

        // An answer with an empty payload is an error of its own and is not taken as a refusal by
        // the device.
        device.reply(w.Code, {}); // no Status byte
        EXPECT_EQ(Write(w, handle, list), Tavo_IllegalParameter);
    }
}

TEST_F(PackagedWrite, OnlyConnectionHandlesAreTaken)
{
    const Bytes list = MarkedList(10);
    for (const WriteCase &w : kWrites)
        for (int32_t h : {0, axes[0], Port()})
            EXPECT_EQ(w.Call(h, list.data(), 10), Tavo_InvalidHandle) << w.Name;
    // Looks for the two write codes instead of counting requests, since the log is not cleared
    // after Port() and may hold others.
    EXPECT_TRUE(Sent(cmd::Set_ParameterList).empty());
    EXPECT_TRUE(Sent(cmd::Set_ErrorCompTable).empty());
}

} // namespace
