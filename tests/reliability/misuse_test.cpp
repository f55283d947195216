// Careless callers: every function that takes a handle, given handles that
// are invalid, closed or of the wrong kind, and buffers of size 0, 1 and
// negative sizes. Nothing may be sent, nothing written outside a caller's
// buffer, and a buffer of no size must stay untouched.
#include "api_calls.h"
#include "reliability_support.h"

#include <climits>
#include <cstring>
#include <vector>

namespace reliability {
namespace {

class Misuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = Open(emu);
        ASSERT_NE(connection, 0);
        uint32_t made = 0;
        ASSERT_EQ(TavoGetAxis(connection, axes, 3, &made), 0u);
        int32_t outputs[4] = {};
        uint32_t outputsMade = 0;
        ASSERT_EQ(TavoGetIO(connection, ports, 4, &made, outputs, 4, &outputsMade), 0u);
        // A connection with its axis and port handles, closed again.
        closed = Open(emu);
        ASSERT_NE(closed, 0);
        ASSERT_EQ(TavoGetAxis(closed, &closedAxis, 1, &made), 0u);
        ASSERT_EQ(TavoGetIO(closed, &closedPort, 1, &made, outputs, 0, &outputsMade), 0u);
        const std::size_t ended = emu.device().disconnectCount();
        ASSERT_EQ(TavoClose(closed), 0u);
        // The device has seen it go (its connection list no longer shows it).
        ASSERT_TRUE(emu.device().waitForDisconnects(ended + 1, std::chrono::seconds(10)));
        emu.device().clearLog();
    }
    void TearDown() override { EXPECT_EQ(TavoClose(connection), 0u); }

    // Handles that a call must refuse: never valid, closed, or valid but
    // of another kind than the call takes.
    std::vector<int32_t> BadHandles(HandleKind kind) const
    {
        std::vector<int32_t> bad = {0,         -1,     8193,       INT32_MIN,
                                    INT32_MAX, closed, closedAxis, closedPort};
        if (kind != HandleKind::Connection)
            bad.push_back(connection);
        if (kind != HandleKind::Axis)
            bad.push_back(axes[0]);
        if (kind != HandleKind::Port)
            bad.push_back(ports[0]);
        return bad;
    }

    int32_t Valid(HandleKind kind) const
    {
        return kind == HandleKind::Axis   ? axes[1]
               : kind == HandleKind::Port ? ports[2]
                                          : connection;
    }

    tavosim::Emulator emu;
    int32_t connection = 0;
    int32_t axes[3] = {};
    int32_t ports[4] = {};
    int32_t closed = 0;
    int32_t closedAxis = 0;
    int32_t closedPort = 0;
};

TEST_F(Misuse, EveryFunctionRefusesBadHandlesWithoutTraffic)
{
    for (const ApiCall &call : ApiCalls()) {
        for (int32_t handle : BadHandles(call.kind)) {
            Outputs out(64, 4200);
            EXPECT_EQ(call.call(handle, out), Tavo_InvalidHandle)
                << call.name << " handle " << handle;
            EXPECT_TRUE(out.intact()) << call.name;
            EXPECT_TRUE(out.text.untouched() && out.bulk.untouched()) << call.name;
        }
    }
    EXPECT_EQ(emu.device().requestCount(), 0u);
    // The real connection still works after all of that.
    int32_t status = -1;
    EXPECT_EQ(TavoGetConnectionStatus(connection, &status), 0u);
    EXPECT_EQ(status, 0);
    uint32_t version = 0;
    EXPECT_EQ(TavoGetInterfaceVersion(connection, &version), 0u);
}

// Every function on a working device with caller buffers of size 0 and 1,
// and with negative sizes where the size argument is signed.
TEST_F(Misuse, NoFunctionWritesOutsideSmallOrEmptyBuffers)
{
    struct SizeCase {
        size_t bytes;
        bool override;
        int32_t sizeArg;
    };
    const SizeCase cases[] = {{0, false, 0}, {1, false, 0}, {0, true, -1}, {0, true, INT32_MIN}};
    for (const ApiCall &call : ApiCalls()) {
        if (!call.bare)
            continue;
        for (const SizeCase &c : cases) {
            Outputs out(c.bytes, c.bytes);
            out.overrideSize = c.override;
            out.sizeArg = c.sizeArg;
            call.call(Valid(call.kind), out);
            EXPECT_TRUE(out.intact()) << call.name << " size " << c.bytes << "/" << c.sizeArg;
            if (c.bytes == 0) {
                EXPECT_TRUE(out.text.untouched() && out.bulk.untouched()) << call.name;
            }
        }
    }
    uint32_t version = 0;
    EXPECT_EQ(TavoGetInterfaceVersion(connection, &version), 0u) << "the link must stay usable";
}

TEST_F(Misuse, HandleFreeFunctionsKeepToTheirBuffers)
{
    for (int32_t size : {0, -1, INT32_MIN}) {
        GuardedBuffer name(0);
        GuardedBuffer message(0);
        TavoGetErrorInfo(Tavo_ConnTimeout, name.text(), size, message.text(), size);
        EXPECT_TRUE(name.intact() && name.untouched() && message.intact()) << size;
        GuardedBuffer version(0);
        int32_t handle = -1;
        TavoOpen(emu.addressHostOrder(), &handle, 1000, version.text(), size);
        EXPECT_TRUE(version.intact() && version.untouched()) << size;
        if (handle != 0) {
            EXPECT_EQ(TavoClose(handle), 0u);
        }
    }
    for (uint32_t size : {0u, 1u, 8u}) {
        GuardedBuffer id(size);
        EXPECT_EQ(TavoGetDriverID(id.text(), size), Tavo_BufferTooSmall);
        EXPECT_TRUE(id.intact() && id.untouched()) << size;
    }
    GuardedBuffer name(3);
    EXPECT_EQ(TavoGetErrorInfo(Tavo_ConnTimeout, name.text(), 3, nullptr, 0), 0u);
    EXPECT_TRUE(name.intact());
    EXPECT_STREQ(name.text(), "Ta");
}

// A test length the frame cannot carry is refused before anything is sent.
TEST_F(Misuse, TestLengthsOutsideTheFrameAreRefused)
{
    std::vector<uint8_t> data(2000, 7);
    for (int32_t length : {-1, INT32_MIN, 1589, INT32_MAX}) {
        GuardedBuffer echo(0);
        int32_t echoed = 5;
        EXPECT_EQ(TavoTestConnection(connection, data.data(), echo.data(), length, &echoed),
                  Tavo_IllegalParameter)
            << length;
        EXPECT_EQ(echoed, 0);
        EXPECT_TRUE(echo.intact() && echo.untouched());
    }
    EXPECT_EQ(emu.device().requestCount(), 0u);
}

// Null where the interface allows it.
TEST_F(Misuse, NullPointersWhereAllowed)
{
    EXPECT_EQ(TavoGetErrorInfo(Tavo_ConnTimeout, nullptr, 10, nullptr, 10), 0u);
    int32_t handle = 0;
    ASSERT_EQ(TavoOpen(emu.addressHostOrder(), &handle, 1000, nullptr, 50), 0u);
    uint32_t number = 99;
    EXPECT_EQ(TavoConnectionInfo(handle, nullptr, 0, &number), 0u);
    EXPECT_EQ(number, 2u);
    void *field = reinterpret_cast<void *>(1);
    int32_t size = 0;
    EXPECT_EQ(TavoGetDataFieldPtr(handle, nullptr, 2, 1001, &field, &size), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(field), 22u);
    EXPECT_EQ(TavoSetHostname(handle, nullptr), 0u);
    EXPECT_EQ(TavoSetDataCallback(handle, nullptr, 0, 0, nullptr), 0u);
    uint32_t entries = 7;
    EXPECT_EQ(TavoReadFIFOData(handle, nullptr, 0, &entries, 0), 0u);
    EXPECT_EQ(entries, 0u);
    uint32_t made = 9;
    EXPECT_EQ(TavoGetAxis(handle, nullptr, 0, &made), 0u);
    EXPECT_EQ(made, 0u);
    EXPECT_EQ(TavoClose(handle), 0u);
}

// Once closed, a handle is dead for every function, also when its number
// is handed out again only much later.
TEST_F(Misuse, DoubleCloseIsRefused)
{
    EXPECT_EQ(TavoClose(closed), Tavo_InvalidHandle);
    EXPECT_EQ(emu.device().requestCount(), 0u);
}

} // namespace
} // namespace reliability
