// Reference-mark functions against a scripted device: the mode check, the
// latch requests per axis, the refusal mapping, the armed bit per axis and
// the latch-status clears.
#include "channel_fixture.h"
#include "tavosim/commands.h"

#include <functional>

namespace cmd = tavosim::cmd;

using tavosim::Reply;

namespace {

using RefMarks = ChannelTest;

TEST_F(RefMarks, StartRefRefusesModesOtherThanOneAndTwoWithoutTraffic)
{
    for (uint32_t mode : {0u, 3u, 4u, 0xFFFFFFFFu}) {
        EXPECT_EQ(TavoStartRef(axes[0], mode), Tavo_ParamInvalid) << mode;
        // The mode is judged before the handle: handle 0 would otherwise give Tavo_InvalidHandle.
        EXPECT_EQ(TavoStartRef(0, mode), Tavo_ParamInvalid) << mode;
    }
    EXPECT_TRUE(Requests().empty());
}

TEST_F(RefMarks, LatchRequestsNameTheAxisByItsMaskBit)
{
    // One reply set per command answers every call of the loop below, as status 0 means accepted.
    device.reply(cmd::EnableRefPosLatch, {0});
    device.reply(cmd::DisableRefPosLatch, {0});
    for (int32_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        // Axes 0, 1 and 2 become the masks 1, 2 and 4.
        const auto mask = static_cast<uint8_t>(1u << axis);
        device.clearLog();
        EXPECT_EQ(TavoStartRef(axes[axis], 1), 0u);
        EXPECT_EQ(TavoStartRef(axes[axis], 2), 0u);
        EXPECT_EQ(TavoStopRef(axes[axis]), 0u);
        // The first byte picks the axis to arm and the second says whether it waits for both
        // marks: 0 in mode 1, the axis's own bit again in mode 2. For axis 2 the payloads are {4,
        // 0}, {4, 4} and, for the stop, {4}.
        const std::vector<Sent> expected{
            {cmd::EnableRefPosLatch, {mask, 0}},
            {cmd::EnableRefPosLatch, {mask, mask}},
            {cmd::DisableRefPosLatch, {mask}},
        };
        EXPECT_EQ(Requests(), expected);
    }
}

TEST_F(RefMarks, ARefusedLatchRequestIsAnInvalidParameter)
{
    // The device's status value is not passed on: 1, 2 and 0xFF all end in the same library code.
    for (uint8_t status : {1, 2, 0xFF}) {
        device.reply(cmd::EnableRefPosLatch, {status});
        device.reply(cmd::DisableRefPosLatch, {status});
        EXPECT_EQ(TavoStartRef(axes[1], 2), Tavo_ParamInvalid) << int(status);
        EXPECT_EQ(TavoStopRef(axes[1]), Tavo_ParamInvalid) << int(status);
    }
    // Exchange failures are not device refusals and pass unchanged.
    device.script(cmd::EnableRefPosLatch, Reply::ErrorFrame());
    // An error frame gives its own code, which keeps it apart from a refusal by status byte.
    EXPECT_EQ(TavoStartRef(axes[1], 1), Tavo_FuncNotSupp);
    // An empty payload has no status byte to judge, so it counts as a malformed answer and not as
    // a refusal.
    device.reply(cmd::DisableRefPosLatch, {});
    EXPECT_EQ(TavoStopRef(axes[1]), Tavo_IllegalParameter);
}

TEST_F(RefMarks, GetRefActivePicksTheBitOfItsAxis)
{
    // Bit n of the mask belongs to axis n: 0x06 is binary 110, so axes 1 and 2 are armed and axis
    // 0 is not. 0xF8 sets just the bits above the three axes, which must not leak into any result.
    struct {
        uint8_t Mask;
        int32_t Active[3];
    } const cases[] = {
        {0x06, {0, 1, 1}}, {0x01, {1, 0, 0}}, {0x00, {0, 0, 0}},
        {0xF8, {0, 0, 0}}, {0x07, {1, 1, 1}},
    };
    for (const auto &c : cases) {
        device.reply(cmd::GetRefPosLatchStat, {c.Mask});
        for (int32_t axis = 0; axis < 3; ++axis) {
            int32_t active = -1;
            device.clearLog();
            ASSERT_EQ(TavoGetRefActive(axes[axis], &active), 0u);
            EXPECT_EQ(active, c.Active[axis]) << "mask " << int(c.Mask) << " axis " << axis;
            // The request carries no axis. The device answers for all axes in one byte and the
            // library picks the bit.
            EXPECT_EQ(Requests(), (std::vector<Sent>{{cmd::GetRefPosLatchStat, {}}}));
        }
    }
}

TEST_F(RefMarks, GetRefActiveLeavesItsOutputOnFailure)
{
    // Without a mask byte there is nothing to pick from, so the -1 below must survive.
    device.reply(cmd::GetRefPosLatchStat, {});
    int32_t active = -1;
    EXPECT_EQ(TavoGetRefActive(axes[0], &active), Tavo_IllegalParameter);
    EXPECT_EQ(active, -1);
    // Handles of another kind, an output's and the connection's, are refused even though they are
    // open.
    EXPECT_EQ(TavoGetRefActive(outputs[0], &active), Tavo_InvalidHandle);
    EXPECT_EQ(TavoGetRefActive(conn, &active), Tavo_InvalidHandle);
    EXPECT_EQ(active, -1);
}

TEST_F(RefMarks, ClearsSendChannelAndMaskAndPassTheStatus)
{
    // Both functions send the same command and differ in the mask: 1 clears the first mark's bit
    // alone, 7 = 1 + 2 + 4 clears both marks and the DcRef bit.
    const struct {
        const char *Name;
        std::function<uint32_t(int32_t)> Call;
        uint8_t Mask;
    } clears[] = {{"ClearRefLatched", TavoClearRefLatched, 1},
                  {"ClearRefStatus", TavoClearRefStatus, 7}};
    for (const auto &c : clears) {
        for (int32_t axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE(std::string(c.Name) + " axis " + std::to_string(axis));
            // Set afresh in each round, because the round before leaves the reply at 2.
            device.reply(cmd::ClrRefLatchStatus, U32Reply(0));
            device.clearLog();
            EXPECT_EQ(c.Call(axes[axis]), 0u);
            // The channel counts from 1 here, unlike the bit masks of the latch requests: axis 2
            // sends {3, mask}.
            EXPECT_EQ(Requests(), (std::vector<Sent>{{cmd::ClrRefLatchStatus,
                                                      {static_cast<uint8_t>(axis + 1), c.Mask}}}));
            // The 32-bit status comes back unchanged, be it a known code or a bare 2. The latch
            // requests instead turn a refusal into Tavo_ParamInvalid.
            device.reply(cmd::ClrRefLatchStatus, U32Reply(Tavo_InvChannel));
            EXPECT_EQ(c.Call(axes[axis]), Tavo_InvChannel);
            device.reply(cmd::ClrRefLatchStatus, U32Reply(2));
            EXPECT_EQ(c.Call(axes[axis]), 2u);
        }
    }
}

TEST_F(RefMarks, HandlesOfClosedConnectionsAreRefused)
{
    CloseConnection();
    // Drops whatever the close itself sent, so the last check sees the refused calls alone.
    device.clearLog();
    int32_t active = -1;
    // Axis handles end with their connection, and the refusal happens before anything is sent.
    EXPECT_EQ(TavoStartRef(axes[0], 1), Tavo_InvalidHandle);
    EXPECT_EQ(TavoStopRef(axes[1]), Tavo_InvalidHandle);
    EXPECT_EQ(TavoGetRefActive(axes[2], &active), Tavo_InvalidHandle);
    EXPECT_EQ(TavoClearRefStatus(axes[0]), Tavo_InvalidHandle);
    EXPECT_TRUE(Requests().empty());
}

} // namespace
