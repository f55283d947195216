// The device's connection list and terminating another connection: the
// 13-byte entries, the 8-entry limit, the caller's capacity, the kill
// switch around KillOther and its status table.
#include "device_call_support.h"
#include "tavosim/commands.h"

namespace cmd = tavosim::cmd;

using namespace devtest;
using tavosim::Reply;

namespace {

// Entry k of a listing: distinct values in every field.
ConnectionEntry Entry(uint32_t k)
{
    // Member order is id, local address, local port, remote address, remote port. Entry 2, for
    // example, is id 12, 0x7F000201, 1052, 0xC0A80002, 40034, so swapped fields or neighbouring
    // entries can't compare equal.
    return {10 + k, 0x7F000001u + (k << 8), static_cast<uint16_t>(1050 + k), 0xC0A80000u + k,
            static_cast<uint16_t>(40000 + 17 * k)};
}

// `count` entries as the device lists them, followed by `extra` filler bytes.
Bytes Listing(uint32_t count, size_t extra = 0)
{
    // On the wire each port goes before its address, unlike in the struct: 1 + 2 + 4 + 2 + 4 = 13
    // bytes per entry.
    ReplyBuilder b;
    for (uint32_t k = 0; k < count; ++k) {
        const ConnectionEntry e = Entry(k);
        b.U8(e.id).U16(e.localPort).U32(e.localIP).U16(e.remotePort).U32(e.remoteIP);
    }
    b.bytes.insert(b.bytes.end(), extra, 0xEE);
    return b;
}

// Compares field by field, because comparing raw memory could also take in padding between the
// 16-bit and 32-bit members.
bool Same(const ConnectionEntry &a, const ConnectionEntry &b)
{
    return a.id == b.id && a.localIP == b.localIP && a.localPort == b.localPort &&
           a.remoteIP == b.remoteIP && a.remotePort == b.remotePort;
}

// 0xDEAD fits the 16-bit ports too and differs from what Entry produces for the small k used here,
// so an entry that was written to is recognised.
const ConnectionEntry kUntouched = {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};

struct CountCase {
    size_t replyBytes;
    uint32_t number;
};

class ConnectionCount : public DeviceCall, public ::testing::WithParamInterface<CountCase> {};

// The reply length alone determines the count: whole 13-byte entries, at most 8. 30 bytes hold two
// entries and 4 bytes of a third, giving 2; 117 bytes hold nine entries, but the count stops at 8
// (104 bytes).
TEST_P(ConnectionCount, CountsWholeEntriesOfTheFirst104Bytes)
{
    const size_t bytes = GetParam().replyBytes;
    Bytes reply = Listing(static_cast<uint32_t>(bytes / 13), bytes % 13);
    device.reply(cmd::GetConnectionInfo, reply);
    // A start value that no case expects, so a call that leaves the output alone fails the
    // comparison.
    uint32_t number = 99;
    EXPECT_EQ(TavoGetNumberOfOpenConnections(handle, &number), 0u);
    EXPECT_EQ(number, GetParam().number);
    ASSERT_EQ(Sent(cmd::GetConnectionInfo).size(), 1u);
    EXPECT_TRUE(Sent(cmd::GetConnectionInfo)[0].empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, ConnectionCount,
                         ::testing::Values(CountCase{0, 0}, CountCase{12, 0}, CountCase{13, 1},
                                           CountCase{30, 2}, CountCase{104, 8}, CountCase{117, 8},
                                           CountCase{130, 8}),
                         [](const auto &info) {
                             return std::to_string(info.param.replyBytes) + "Bytes";
                         });

struct ListCase {
    uint32_t listed;   // entries in the reply
    uint32_t capacity; // of the caller's array
    uint32_t number;
};

class ConnectionList : public DeviceCall, public ::testing::WithParamInterface<ListCase> {};

// `number` reports what the device listed, up to 8, even if the array is smaller. With 10 listed
// and room for 12, number is 8, entries 0 to 7 are filled and 8 to 11 keep kUntouched; with 2
// listed and room for 0, number is 2 and nothing is filled.
TEST_P(ConnectionList, FillsNoMoreThanTheCallersCapacity)
{
    const ListCase c = GetParam();
    device.reply(cmd::GetConnectionInfo, Listing(c.listed));
    // Larger than the 8-entry limit and at least as large as the capacities tested, so a write
    // past either bound lands in the array and is seen.
    ConnectionEntry entries[12];
    for (ConnectionEntry &e : entries)
        e = kUntouched;
    uint32_t number = 99;
    EXPECT_EQ(TavoConnectionInfo(handle, entries, c.capacity, &number), 0u);
    EXPECT_EQ(number, c.number);
    const uint32_t filled = std::min(c.capacity, c.number);
    for (uint32_t k = 0; k < 12; ++k)
        EXPECT_TRUE(Same(entries[k], k < filled ? Entry(k) : kUntouched)) << "entry " << k;
}

INSTANTIATE_TEST_SUITE_P(Capacities, ConnectionList,
                         ::testing::Values(ListCase{3, 1, 3}, ListCase{3, 3, 3}, ListCase{3, 8, 3},
                                           ListCase{10, 10, 8}, ListCase{10, 12, 8},
                                           ListCase{2, 0, 2}),
                         [](const auto &info) {
                             return std::to_string(info.param.listed) + "ListedRoomFor" +
                                    std::to_string(info.param.capacity);
                         });

TEST_F(DeviceCall, ConnectionInfoTakesNullEntriesWithCountZero)
{
    device.reply(cmd::GetConnectionInfo, Listing(2));
    uint32_t number = 99;
    EXPECT_EQ(TavoConnectionInfo(handle, nullptr, 0, &number), 0u);
    EXPECT_EQ(number, 2u);
}

// Both functions overwrite the count with 0 on failure, whether the device refuses the command or
// the handle is of the wrong kind, here an axis handle.
TEST_F(DeviceCall, FailedListingReportsNoConnections)
{
    device.script(cmd::GetConnectionInfo, Reply::ErrorFrame(0xC0000001u));
    uint32_t number = 99;
    EXPECT_EQ(TavoGetNumberOfOpenConnections(handle, &number), Tavo_AccNotAllowed);
    EXPECT_EQ(number, 0u);
    number = 99;
    EXPECT_EQ(TavoConnectionInfo(axes[0], nullptr, 0, &number), Tavo_InvalidHandle);
    EXPECT_EQ(number, 0u);
}

class Terminate : public DeviceCall {
protected:
    // Accepts the permission switch with an empty reply; the answer to KillOther is left to each
    // test.
    Terminate() { device.reply(cmd::EnDisableKill, {}); }
};

class KillStatus : public Terminate, public ::testing::WithParamInterface<StatusCase> {};

// One call makes three exchanges: permission on with {1}, the kill with the id, permission off
// with {0}. The switch-off follows for refused kills too, because a status byte of any value is
// still a completed exchange. Status 4 and 255 show that values above 3 map to Tavo_ParamInvalid.
TEST_P(KillStatus, SwitchesTheKillPermissionAroundTheRequest)
{
    device.reply(cmd::KillOther, {GetParam().status});
    EXPECT_EQ(TavoTerminateConnection(handle, 5), GetParam().result);
    EXPECT_EQ(Codes(),
              (std::vector<uint32_t>{cmd::EnDisableKill, cmd::KillOther, cmd::EnDisableKill}));
    EXPECT_EQ(Sent(cmd::EnDisableKill), (std::vector<Bytes>{{1}, {0}}));
    EXPECT_EQ(Sent(cmd::KillOther), (std::vector<Bytes>{{5}}));
}

INSTANTIATE_TEST_SUITE_P(Table, KillStatus,
                         ::testing::Values(StatusCase{0, 0}, StatusCase{1, Tavo_AccNotAllowed},
                                           StatusCase{2, Tavo_CantTermConn},
                                           StatusCase{3, Tavo_CantTermSelf},
                                           StatusCase{4, Tavo_ParamInvalid},
                                           StatusCase{255, Tavo_ParamInvalid}),
                         StatusCaseName);

// The request has one byte for the id: 260 is 0x104 and goes out as 4, -1 goes out as 0xFF.
// Neither is refused by the library.
TEST_F(Terminate, OnlyTheLowByteOfTheIdIsSent)
{
    device.reply(cmd::KillOther, {0});
    EXPECT_EQ(TavoTerminateConnection(handle, 260), 0u);
    EXPECT_EQ(TavoTerminateConnection(handle, -1), 0u);
    EXPECT_EQ(Sent(cmd::KillOther), (std::vector<Bytes>{{4}, {0xFF}}));
}

// An error frame in answer to the kill ends the call at once, so the log holds a single
// EnDisableKill.
TEST_F(Terminate, FailedKillExchangeLeavesThePermissionOn)
{
    device.script(cmd::KillOther, Reply::ErrorFrame(0xC0000001u));
    EXPECT_EQ(TavoTerminateConnection(handle, 1), Tavo_AccNotAllowed);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{cmd::EnDisableKill, cmd::KillOther}));
}

// Unlike an error frame, a reply that is merely empty doesn't skip the switch-off; the call
// reports the short reply only after sending {0}.
TEST_F(Terminate, KillReplyWithoutStatusIsIllegalAndSwitchesOff)
{
    device.reply(cmd::KillOther, {});
    EXPECT_EQ(TavoTerminateConnection(handle, 1), Tavo_IllegalParameter);
    EXPECT_EQ(Sent(cmd::EnDisableKill), (std::vector<Bytes>{{1}, {0}}));
}

// The permission comes first, so its failure is returned and KillOther is not sent.
TEST_F(Terminate, RefusedPermissionSendsNoKill)
{
    device.script(cmd::EnDisableKill, Reply::ErrorFrame(0xC0000000u));
    EXPECT_EQ(TavoTerminateConnection(handle, 1), Tavo_FuncNotSupp);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{cmd::EnDisableKill}));
}

TEST_F(Terminate, ResultOfSwitchingOffIsNotLookedAt)
{
    device.reply(cmd::KillOther, {0});
    // The single answer serves the switch-on, so the error frame scripted next meets the
    // switch-off. The call still returns the status of the kill, 0.
    device.scriptOnce(cmd::EnDisableKill, Reply::WithPayload({}));
    device.script(cmd::EnDisableKill, Reply::ErrorFrame(0xC0000000u));
    EXPECT_EQ(TavoTerminateConnection(handle, 1), 0u);
    EXPECT_EQ(Sent(cmd::EnDisableKill), (std::vector<Bytes>{{1}, {0}}));
}

} // namespace
