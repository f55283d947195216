// Building request frames and reading reply parameters by the command table.
#include "cmdtcp.h"
#include "command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Buffers come from TCP_InitializeCommand, so they go back through TCP_FreeCommand and not through
// delete. As a deleter it also runs when a failing ASSERT leaves the test early.
struct FreeBuffer {
    void operator()(CommandBuffer *b) const { TCP_FreeCommand(b); }
};
using Buffer = std::unique_ptr<CommandBuffer, FreeBuffer>;

// The checks here are EXPECT because ASSERT returns void and cannot stand in a function with a
// result. A failed initialisation is therefore reported, but the test goes on with whatever
// pointer came back.
Buffer Make(int32_t index)
{
    CommandBuffer *b = nullptr;
    EXPECT_EQ(TCP_InitializeCommand(index, &b), 0u);
    return Buffer(b);
}

// The length passed is 4 whatever the width of the field, since TCP_SetParameter wants the size of
// the caller's variable and narrows the number itself.
uint32_t SetWord(CommandBuffer *b, int32_t index, uint32_t value)
{
    return TCP_SetParameter(b, index, &value, sizeof value);
}

// Puts a reply payload into the response frame as the transport would.
void Reply(CommandBuffer *b, const std::vector<uint8_t> &payload)
{
    // Nothing checks the payload against the room in Response, so tests must keep it small enough.
    // The header bytes before it stay as they were.
    std::copy(payload.begin(), payload.end(), b->Response + Tavo_HeaderSize);
    // The length includes the 12 header bytes. It must match the payload, because the short-reply
    // tests rely on it as the limit for reading.
    b->ResponseLength = Tavo_HeaderSize + static_cast<int32_t>(payload.size());
}

TEST(Marshal, NewBufferHoldsCodeAndHeaderLength)
{
    Buffer b = Make(Cmd_GetPosition);
    EXPECT_EQ(b->RequestLength, 12);
    EXPECT_EQ(GetU32(b->Request), 1281u);
    EXPECT_EQ(b->CommandIndex, Cmd_GetPosition);
}

TEST(Marshal, UnknownCommandIndexIsRefused)
{
    // The pointer starts as a non-null dummy so that the null check below proves that the refused
    // call cleared it. It is never dereferenced.
    CommandBuffer *b = reinterpret_cast<CommandBuffer *>(1);
    EXPECT_EQ(TCP_InitializeCommand(Cmd_Count, &b), Tavo_IllegalParameter);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(TCP_InitializeCommand(-1, &b), Tavo_IllegalParameter);
}

TEST(Marshal, ParametersMayBeSetInAnyOrder)
{
    Buffer forward = Make(Cmd_SetDestIPforSoftRT);
    Buffer backward = Make(Cmd_SetDestIPforSoftRT);
    ASSERT_EQ(SetWord(forward.get(), 0, 0x7F000001), 0u);
    ASSERT_EQ(SetWord(forward.get(), 1, 0x1234), 0u);
    ASSERT_EQ(SetWord(backward.get(), 1, 0x1234), 0u);
    // Writing index 1 first must not move index 0: each field has its own fixed offset, so both
    // frames end at 12 + 4 + 2 = 18 bytes.
    ASSERT_EQ(SetWord(backward.get(), 0, 0x7F000001), 0u);
    ASSERT_EQ(forward->RequestLength, 18);
    ASSERT_EQ(backward->RequestLength, 18);
    EXPECT_EQ(0, memcmp(forward->Request, backward->Request, 18));
    const uint8_t payload[] = {0x01, 0x00, 0x00, 0x7F, 0x34, 0x12};
    EXPECT_EQ(0, memcmp(forward->Request + 12, payload, sizeof payload));
}

TEST(Marshal, EveryNumericTypeIsLittleEndianAndCut)
{
    // InputConfig: Channel U8 at 0, Flags U24 at 1, U32 at 4, U16 at 8, U32 at 10.
    Buffer b = Make(Cmd_InputConfig);
    // Numbers too large for their field lose their high bytes without an error: 0x1FF becomes FF
    // in the U8, and 0xAABBCCDD becomes DD CC BB in the U24.
    ASSERT_EQ(SetWord(b.get(), 0, 0x1FF), 0u);
    ASSERT_EQ(SetWord(b.get(), 1, 0xAABBCCDD), 0u);
    ASSERT_EQ(SetWord(b.get(), 2, 0x01020304), 0u);
    ASSERT_EQ(SetWord(b.get(), 3, 0xEEFF0506), 0u);
    ASSERT_EQ(SetWord(b.get(), 4, 0x0708090A), 0u);
    const uint8_t expected[] = {0xFF, 0xDD, 0xCC, 0xBB, 0x04, 0x03, 0x02,
                                0x01, 0x06, 0x05, 0x0A, 0x09, 0x08, 0x07};
    // The fields take 1 + 3 + 4 + 2 + 4 = 14 bytes with no padding between them.
    ASSERT_EQ(b->RequestLength, 12 + 14);
    EXPECT_EQ(0, memcmp(b->Request + 12, expected, sizeof expected));
}

TEST(Marshal, FixedBytesFieldCountsWithItsFullSize)
{
    Buffer b = Make(Cmd_SetHostname);
    // Only three bytes are given, yet the length grows by the whole 32-byte field, and the rest
    // must be zero so that no leftover bytes are sent.
    ASSERT_EQ(TCP_SetParameter(b.get(), 0, "abc", 3), 0u);
    EXPECT_EQ(b->RequestLength, 12 + 32);
    EXPECT_EQ(0, memcmp(b->Request + 12, "abc", 3));
    for (int i = 3; i < 32; ++i)
        EXPECT_EQ(b->Request[12 + i], 0) << i;
}

TEST(Marshal, VariableBytesUpToTheFrameLimit)
{
    // A frame holds at most 1600 bytes, so 1600 - 12 = 1588 is the longest data and 1589 is the
    // first length refused.
    std::vector<uint8_t> data(1589, 0x5A);
    Buffer b = Make(Cmd_TestConnection);
    EXPECT_EQ(TCP_SetParameter(b.get(), 0, data.data(), 1589), Tavo_IllegalParameter);
    // A refused parameter leaves the frame as it was, so the same buffer can be used for the next
    // attempt.
    EXPECT_EQ(b->RequestLength, 12);
    ASSERT_EQ(TCP_SetParameter(b.get(), 0, data.data(), 1588), 0u);
    EXPECT_EQ(b->RequestLength, 1600);
    EXPECT_EQ(TCP_SetParameter(b.get(), 0, data.data(), -1), Tavo_IllegalParameter);
}

TEST(Marshal, ParameterIndexBeyondTheListIsRefused)
{
    Buffer b = Make(Cmd_EnDisableSoftRT);
    EXPECT_EQ(SetWord(b.get(), 1, 1), Tavo_IllegalParameter);
    EXPECT_EQ(SetWord(b.get(), -1, 1), Tavo_IllegalParameter);
    uint32_t v = 0;
    // With a reply present, the refusal below comes from the index and not from a missing answer.
    Reply(b.get(), {0});
    EXPECT_EQ(TCP_GetParameter(b.get(), 1, &v, 4, 0), Tavo_IllegalParameter);
}

TEST(Marshal, ReplyTooShortForTheParameterIsNeverRead)
{
    Buffer b = Make(Cmd_GetPosition);
    // Four bytes cover the status at offset 0, but the position occupies bytes 2 to 7 and so needs
    // eight. Only the parameter that does not fit is refused; the status can still be read.
    Reply(b.get(), {0x0C, 0x00, 0x00, 0x60});
    int64_t pos = 42;
    EXPECT_EQ(TCP_GetParameter(b.get(), 2, &pos, 8, 0), Tavo_IllegalParameter);
    EXPECT_EQ(pos, 42);
    uint32_t status = 0;
    ASSERT_EQ(TCP_GetParameter(b.get(), 0, &status, 4, 0), 0u);
    EXPECT_EQ(status, 0x6000000Cu);
}

TEST(Marshal, NumberIntoAVariableOfAnotherSizeIsRefusedAndTouchesNothing)
{
    // GetPosition's reply: Status U32, StatusWord U16, Position Pos48.
    Buffer b = Make(Cmd_GetPosition);
    // Eight bytes reach exactly to the end of the position, so every refusal below is due to the
    // variable's size and not to a short reply.
    Reply(b.get(), {1, 2, 3, 4, 5, 6, 7, 8});
    struct Case {
        int32_t index;
        int32_t length;
    };
    // The position needs an 8-byte variable and the integers a 4-byte one. The size on the wire
    // does not count: 6 bytes for the Pos48 and 2 bytes for the U16 are refused too.
    for (Case c : {Case{2, 4}, Case{2, 6}, Case{0, 8}, Case{1, 2}, Case{0, 1}}) {
        SCOPED_TRACE(testing::Message() << "parameter " << c.index << ", " << c.length << " bytes");
        uint8_t canary[16];
        // 0xA5 does not occur in the reply, so even a single byte written by a refused call shows
        // up.
        std::fill(std::begin(canary), std::end(canary), 0xA5);
        EXPECT_EQ(TCP_GetParameter(b.get(), c.index, canary, c.length, 0), Tavo_IllegalParameter);
        EXPECT_TRUE(
            std::all_of(std::begin(canary), std::end(canary), [](uint8_t x) { return x == 0xA5; }));
    }
    // A 48-bit request field takes 8 bytes, an integer field 4.
    Buffer destination = Make(Cmd_SetDestIPforSoftRT);
    const uint16_t port = 5000;
    EXPECT_EQ(TCP_SetParameter(destination.get(), 1, &port, sizeof port), Tavo_IllegalParameter);
    EXPECT_EQ(destination->RequestLength, Tavo_HeaderSize);
}

struct PosCase {
    std::vector<uint8_t> bytes;
    int64_t value;
};

class Pos48 : public ::testing::TestWithParam<PosCase> {};

TEST_P(Pos48, ReadsSignExtended)
{
    Buffer b = Make(Cmd_GetPosition);
    // Two bytes stand before the position, which therefore overlaps the upper half of the 32-bit
    // status. A reply is read either as a status or as a position.
    std::vector<uint8_t> payload{0x00, 0x00};
    payload.insert(payload.end(), GetParam().bytes.begin(), GetParam().bytes.end());
    Reply(b.get(), payload);
    int64_t pos = 0;
    ASSERT_EQ(TCP_GetParameter(b.get(), 2, &pos, 8, 0), 0u);
    EXPECT_EQ(pos, GetParam().value);
    uint8_t back[6];
    // Writing the number back checks the opposite direction: the two sign bytes are dropped and
    // the same six bytes must come out.
    SetPOS(back, pos);
    EXPECT_EQ(0, memcmp(back, GetParam().bytes.data(), 6));
}

// The values are the edges of a signed 48-bit number, from -2^47 to 2^47 - 1, with -1 for a full
// sign extension. 4096 is 0x1000, which puts 0x10 in the second byte and shows the byte order.
INSTANTIATE_TEST_SUITE_P(Values, Pos48,
                         ::testing::Values(PosCase{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
                                           PosCase{{0, 0, 0, 0, 0, 0x80}, -(int64_t{1} << 47)},
                                           PosCase{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
                                                   (int64_t{1} << 47) - 1},
                                           PosCase{{0x00, 0x10, 0, 0, 0, 0}, 4096}),
                         [](const auto &info) {
                             // Test names allow no minus sign, so -1 is spelled Minus1 and 4096
                             // becomes Plus4096.
                             const int64_t v = info.param.value;
                             return (v < 0 ? "Minus" : "Plus") +
                                    std::to_string(v < 0 ? -(v + 1) + 1 : v);
                         });

TEST(Marshal, ExtraOffsetReadsRepeatedRecords)
{
    // GetConnectionInfo answers a run of 13-byte records.
    Buffer b = Make(Cmd_GetConnectionInfo);
    std::vector<uint8_t> payload(26, 0);
    payload[0] = 3;
    payload[13] = 7;
    // The address field starts at byte 9 of a record, so the second record holds it in bytes 22 to
    // 25: 04 00 00 7F, read as 0x7F000004.
    payload[13 + 9] = 0x04;
    payload[13 + 12] = 0x7F;
    Reply(b.get(), payload);
    uint32_t id = 0, ip = 0;
    ASSERT_EQ(TCP_GetParameter(b.get(), 0, &id, 4, 13), 0u);
    EXPECT_EQ(id, 7u);
    ASSERT_EQ(TCP_GetParameter(b.get(), 4, &ip, 4, 13), 0u);
    EXPECT_EQ(ip, 0x7F000004u);
    // Offset 26 is the end of the payload, where no third record begins. This refusal is how a
    // loop over the records can find their end.
    EXPECT_EQ(TCP_GetParameter(b.get(), 0, &id, 4, 26), Tavo_IllegalParameter);
    EXPECT_EQ(TCP_GetParameter(b.get(), 0, &id, 4, -1), Tavo_IllegalParameter);
}

// Lengths and offsets near 2^31 must not wrap the frame bounds check and
// let a copy run far past the frame.
TEST(Marshal, HugeLengthsAndOffsetsAreRefused)
{
    struct Case {
        int32_t length;
        int32_t extraOffset;
    };
    // With the 12 header bytes added, INT32_MAX - 11 is the first value to pass 2^31 - 1. It also
    // appears as an offset with length 0, where the start alone is already out of range.
    const Case cases[] = {{INT32_MAX, 0}, {INT32_MAX - 11, 0}, {INT32_MAX - 1600, 0},
                          {4, INT32_MAX}, {4, INT32_MAX - 13}, {0, INT32_MAX - 11}};
    uint8_t data[16] = {};
    for (const Case &c : cases) {
        Buffer b = Make(Cmd_TestConnection);
        // TCP_SetParameter takes no extra offset, so only the cases that vary the length apply to
        // the request.
        if (c.extraOffset == 0) {
            EXPECT_EQ(TCP_SetParameter(b.get(), 0, data, c.length), Tavo_IllegalParameter)
                << c.length;
            EXPECT_EQ(b->RequestLength, Tavo_HeaderSize);
        }
        Reply(b.get(), std::vector<uint8_t>(16, 0xAB));
        EXPECT_EQ(TCP_GetParameter(b.get(), 0, data, c.length, c.extraOffset),
                  Tavo_IllegalParameter)
            << c.length << " at " << c.extraOffset;
    }
    Buffer info = Make(Cmd_GetConnectionInfo);
    Reply(info.get(), std::vector<uint8_t>(13, 0));
    uint32_t word = 7;
    // The field offset 9 and the length 4 bring this to INT32_MAX - 1, which still fits; only the
    // header pushes the sum over the limit.
    EXPECT_EQ(TCP_GetParameter(info.get(), 4, &word, 4, INT32_MAX - 14), Tavo_IllegalParameter);
    EXPECT_EQ(word, 7u);
}

TEST(Marshal, BytesCopyAtMostTheFieldSize)
{
    Buffer b = Make(Cmd_GetMACAddress);
    Reply(b.get(), {1, 2, 3, 4, 5, 6, 7, 8});
    uint8_t mac[8] = {0, 0, 0, 0, 0, 0, 0xEE, 0xEE};
    // Unlike numbers, byte fields accept a larger variable: six bytes are copied and the last two
    // keep 0xEE, although the reply holds eight.
    ASSERT_EQ(TCP_GetParameter(b.get(), 0, mac, 8, 0), 0u);
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE};
    EXPECT_EQ(0, memcmp(mac, expected, 8));
}

} // namespace
