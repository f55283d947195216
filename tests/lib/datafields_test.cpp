// Field layouts of raw and converted entries, and the conversion of a raw
// entry (48-bit sign extension, little-endian fields, unaligned targets).
#include "connection_record.h"
#include "connection_test_support.h"
#include "datafields.h"

#include "tavolink.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks where each field lies in a raw and in a converted entry, how a field, an entry and a run
// of entries are converted, and what the exported lookups report for an open connection. The field
// table has to be filled before offsets are calculated from it, and MakeLayout keeps that order
// for the tests that need no device. Expected offsets are written out as numbers, so a change in
// one field's size shows up in the fields after it. The lookup tests at the end expect the same
// numbers through a connection handle.
DataFieldLayout MakeLayout()
{
    DataFieldLayout layout;
    Tavo_InitDataFieldLayout(&layout);
    Tavo_CalculateLayoutOffsets(&layout);
    return layout;
}

TEST(DataFieldLayout, EntrySizes)
{
    const DataFieldLayout layout = MakeLayout();
    // One leading 2-byte field and three groups of 2 + 8 + 4 + 4 bytes give 2 + 3 * 18 = 56. Raw
    // entries hold the 8-byte field in 6 bytes, so they take 2 + 3 * 16 = 50.
    EXPECT_EQ(layout.ConvertedEntrySize, 56);
    EXPECT_EQ(layout.RawEntrySize, 50);
}

TEST(DataFieldLayout, ConnectionEntryPointsFillTheConnectionsLayout)
{
    auto conn = std::make_unique<Connection>();
    Tavo_InitDataFields(conn.get());
    Tavo_CalculateOffsets(conn.get());
    EXPECT_EQ(conn->Layout.ConvertedEntrySize, 56);
    EXPECT_EQ(conn->Layout.RawEntrySize, 50);
    const DataFieldLayout expected = MakeLayout();
    // A byte comparison also covers padding and the slots behind a group's end mark, so both ways
    // of filling the table must leave identical bytes there too.
    EXPECT_EQ(std::memcmp(&conn->Layout.Fields, &expected.Fields, sizeof expected.Fields), 0);
}

// Offsets count from the start of the entry, not from the start of the group.
struct FieldCase {
    uint32_t group;
    uint32_t identifier;
    int32_t convertedOffset, convertedSize, rawOffset, rawSize;
};

TEST(DataFieldLayout, EveryFieldHasItsOffsets)
{
    // Fields are packed without gaps, so each offset is the previous offset plus the previous
    // size. Field 1001 of group 1 starts at 4 in both forms but takes 8 converted and 6 raw bytes,
    // which puts 1002 at 12 and at 10. Each group adds 2 to that difference, ending at 52 against
    // 46.
    const FieldCase cases[] = {
        {0, 1, 0, 2, 0, 2},      {1, 1000, 2, 2, 2, 2},   {1, 1001, 4, 8, 4, 6},
        {1, 1002, 12, 4, 10, 4}, {1, 1003, 16, 4, 14, 4}, {2, 1000, 20, 2, 18, 2},
        {2, 1001, 22, 8, 20, 6}, {2, 1002, 30, 4, 26, 4}, {2, 1003, 34, 4, 30, 4},
        {3, 1000, 38, 2, 34, 2}, {3, 1001, 40, 8, 36, 6}, {3, 1002, 48, 4, 42, 4},
        {3, 1003, 52, 4, 46, 4},
    };
    const DataFieldLayout layout = MakeLayout();
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "group " << c.group << " id " << c.identifier);
        const FieldDefinition *f = Tavo_FindDataField(&layout, c.group, c.identifier);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->ConvertedOffset, c.convertedOffset);
        EXPECT_EQ(f->ConvertedSize, c.convertedSize);
        EXPECT_EQ(f->RawOffset, c.rawOffset);
        EXPECT_EQ(f->RawSize, c.rawSize);
    }
    // A group's offset is that of its first field and its size the sum of its fields: raw group 2
    // starts at 2 + 16 = 18, converted group 3 at 2 + 18 + 18 = 38.
    EXPECT_EQ(layout.GroupRawOffset[2], 18);
    EXPECT_EQ(layout.GroupRawSize[2], 16);
    EXPECT_EQ(layout.GroupConvertedOffset[3], 38);
    EXPECT_EQ(layout.GroupConvertedSize[3], 18);
    // Groups end at their end mark.
    EXPECT_EQ(layout.Fields[0][1].Identifier, 0);
    EXPECT_EQ(layout.Fields[1][4].Identifier, 0);
    // An identifier counts only within its own group: 1000 exists in groups 1 to 3 but not in 0,
    // and 1 only in group 0. A group number past the last one gives null as well.
    EXPECT_EQ(Tavo_FindDataField(&layout, 0, 1000), nullptr);
    EXPECT_EQ(Tavo_FindDataField(&layout, 1, 1), nullptr);
    EXPECT_EQ(Tavo_FindDataField(&layout, 4, 1), nullptr);
}

struct ConvertCase {
    std::vector<uint8_t> raw;
    int64_t value; // as read from the converted field of the raw size's width
};

TEST(ConvertField, LittleEndianAndSignExtension)
{
    // The sign of a 6-byte field is bit 47, the top bit of its last byte: 0x80 there gives the
    // lowest value, 0x7F with all other bits set the highest.
    const ConvertCase cases[] = {
        {{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -2},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, 1},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, -(int64_t{1} << 47)},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, (int64_t{1} << 47) - 1},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 0x060504030201},
        {{0x34, 0x12}, 0x1234},
        {{0xFF, 0xFF}, 0xFFFF}, // 16- and 32-bit fields have no sign
        {{0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {{0x00, 0x00, 0x00, 0x80}, 0x80000000},
    };
    for (const ConvertCase &c : cases) {
        // Store at an odd address with guard bytes around the field.
        std::array<uint8_t, 16> out;
        out.fill(0xAA);
        ConvertField(c.raw.data(), static_cast<int32_t>(c.raw.size()), out.data() + 1);
        int64_t got = 0;
        size_t width = 0;
        // The copies go through memcpy because the odd address is not aligned for a direct load.
        // The unsigned types for sizes 2 and 4 keep 0xFFFF at 65535 when it is widened to the
        // signed result; size 6 takes the default branch and reads all 8 converted bytes.
        switch (c.raw.size()) {
        case 2: {
            uint16_t v;
            std::memcpy(&v, out.data() + 1, 2);
            got = v;
            width = 2;
            break;
        }
        case 4: {
            uint32_t v;
            std::memcpy(&v, out.data() + 1, 4);
            got = v;
            width = 4;
            break;
        }
        default: {
            int64_t v;
            std::memcpy(&v, out.data() + 1, 8);
            got = v;
            width = 8;
            break;
        }
        }
        EXPECT_EQ(got, c.value) << "raw size " << c.raw.size();
        EXPECT_EQ(out[0], 0xAA);
        // The first byte behind the field depends on the converted width: a 6-byte input fills
        // out[1] to out[8], so out[9] must still hold the guard value.
        EXPECT_EQ(out[1 + width], 0xAA) << "wrote past the field";
    }
}

TEST(ConvertField, OtherSizesStoreNothing)
{
    // Only raw sizes 2, 4 and 6 are converted. Even 8, a valid converted size, must leave the
    // target untouched, neither copied nor zeroed.
    const std::array<uint8_t, 8> raw{1, 2, 3, 4, 5, 6, 7, 8};
    for (int32_t size : {0, 1, 3, 5, 8}) {
        std::array<uint8_t, 8> out;
        out.fill(0xAA);
        ConvertField(raw.data(), size, out.data());
        for (uint8_t b : out)
            EXPECT_EQ(b, 0xAA) << "size " << size;
    }
}

TEST(ConvertPositionData, WholeEntry)
{
    std::array<uint8_t, 50> raw{};
    // Places bytes at a raw offset, lowest byte first. Whatever is not placed stays zero from the
    // initialisation of raw.
    const auto put = [&](int offset, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), raw.begin() + offset);
    };
    put(0, {0x01, 0x80});
    put(2, {0x02, 0x00});
    put(4, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    put(10, {0x11, 0x22, 0x33, 0x44});
    put(14, {0xFF, 0xFF, 0xFF, 0xFF});
    put(18, {0x03, 0x00});
    put(20, {0x00, 0x10, 0x00, 0x00, 0x00, 0x00});
    put(34, {0x04, 0x00});
    put(36, {0x00, 0x00, 0x00, 0x00, 0x00, 0x80});
    put(46, {0xEF, 0xBE, 0xAD, 0xDE});

    const DataFieldLayout layout = MakeLayout();
    // One byte more than an entry, so that a write past byte 55 shows in the last element.
    std::array<uint8_t, 57> out;
    out.fill(0xAA);
    Tavo_ConvertLayoutData(&layout, raw.data(), out.data());
    EXPECT_EQ(out[56], 0xAA);

    // The three readers take converted offsets and copy, since packed fields such as the 8-byte
    // one at 22 are not aligned.
    const auto u16 = [&](int o) {
        uint16_t v;
        std::memcpy(&v, out.data() + o, 2);
        return v;
    };
    const auto u32 = [&](int o) {
        uint32_t v;
        std::memcpy(&v, out.data() + o, 4);
        return v;
    };
    const auto i64 = [&](int o) {
        int64_t v;
        std::memcpy(&v, out.data() + o, 8);
        return v;
    };
    EXPECT_EQ(u16(0), 0x8001);
    EXPECT_EQ(u16(2), 2);
    EXPECT_EQ(i64(4), -2);
    EXPECT_EQ(u32(12), 0x44332211u);
    EXPECT_EQ(u32(16), 0xFFFFFFFFu);
    EXPECT_EQ(u16(20), 3);
    EXPECT_EQ(i64(22), 4096);
    // Raw bytes 26 to 29 were never placed, so the converter has to replace the 0xAA fill with
    // zeros here and not skip the field.
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u16(38), 4);
    EXPECT_EQ(i64(40), -(int64_t{1} << 47));
    EXPECT_EQ(u32(52), 0xDEADBEEFu);
}

// A run of entries converts as each entry alone would, and writes nothing
// outside the run: the device's own layout and one of a different shape
// (the last field of the third input left out). The device's layout takes
// single entries until the output is aligned, then groups of four: counts
// and output offsets cover the entries before, between and after groups.
TEST(ConvertPositionData, RunMatchesEntryByEntry)
{
    DataFieldLayout device = MakeLayout();
    DataFieldLayout shorter = MakeLayout();
    // A blank definition has identifier 0 and so becomes the group's end mark. The offsets must be
    // calculated again afterwards, which takes the raw size from 50 to 46.
    shorter.Fields[3][3] = FieldDefinition{};
    Tavo_CalculateLayoutOffsets(&shorter);
    // These are fatal because the loops below are meant to cover both values of DevicePlan; with
    // equal values one kind of layout would go untested.
    ASSERT_EQ(device.DevicePlan, 1);
    ASSERT_EQ(shorter.DevicePlan, 0);
    ASSERT_EQ(shorter.RawEntrySize, 46);
    // Must stay above the largest offset used below: at offset 24 it still leaves 16 guard bytes
    // behind the run.
    constexpr size_t kGuard = 40;
    for (const DataFieldLayout *layout : {&device, &shorter}) {
        for (int32_t count : {0, 1, 2, 3, 4, 5, 7, 8, 11, 13}) {
            // With 56-byte entries, offsets 0, 8, 16 and 24 reach a multiple of 32 after 0, 1, 2
            // and 3 entries: 16 + 2 * 56 = 128. Offset 3 never does, because 56 is a multiple of
            // 8.
            for (size_t offset : {0, 3, 8, 16, 24}) {
                const auto rawSize = static_cast<size_t>(layout->RawEntrySize);
                const auto convertedSize = static_cast<size_t>(layout->ConvertedEntrySize);
                // Exactly the run's bytes, so that a read past them is caught
                // by the sanitizer runs.
                std::vector<uint8_t> raw(rawSize * static_cast<size_t>(count));
                // The seed depends on the count alone, so a failure repeats with the same bytes.
                // The product wraps in unsigned arithmetic, and the bytes come from bit 16 upwards
                // because the low bits of such a generator repeat quickly.
                uint32_t x = 99u + static_cast<uint32_t>(count);
                for (auto &b : raw) {
                    x = x * 1103515245u + 12345u;
                    b = static_cast<uint8_t>(x >> 16);
                }
                const size_t bytes = convertedSize * static_cast<size_t>(count);
                // 32-byte aligned storage, the run placed `offset` bytes in.
                std::vector<uint8_t> one(bytes + kGuard, 0xAA);
                std::vector<uint8_t> storage(bytes + kGuard + 64, 0xAA);
                const auto base = reinterpret_cast<uintptr_t>(storage.data());
                // The outer remainder turns a step of 32 into 0 when the storage is already
                // aligned. The step is at most 31, which the 64 extra bytes cover.
                uint8_t *aligned = storage.data() + (32 - base % 32) % 32;
                for (int32_t e = 0; e < count; ++e)
                    Tavo_ConvertLayoutData(layout, raw.data() + rawSize * static_cast<size_t>(e),
                                           one.data() + offset +
                                               convertedSize * static_cast<size_t>(e));
                Tavo_ConvertLayoutRun(layout, raw.data(), count, aligned + offset);
                // The copy begins before the run and ends behind it, so the comparisons also catch
                // writes into the guard bytes on either side.
                const std::vector<uint8_t> run(aligned, aligned + bytes + kGuard);
                const std::string what = "raw size " + std::to_string(rawSize) + ", " +
                                         std::to_string(count) + " entries at offset " +
                                         std::to_string(offset);
                EXPECT_EQ(run, one) << what;
                // And both as the fields converted one by one.
                std::vector<uint8_t> fields(bytes + kGuard, 0xAA);
                // Uses only the field table and ConvertField, so an error shared by the entry and
                // the run conversion still shows. The walk stops at identifier 0 and thereby
                // leaves out the blanked field.
                for (int32_t e = 0; e < count; ++e)
                    for (const auto &group : layout->Fields)
                        for (const FieldDefinition *f = group; f->Identifier != 0; ++f)
                            ConvertField(
                                raw.data() + rawSize * static_cast<size_t>(e) + f->RawOffset,
                                f->RawSize,
                                fields.data() + offset + convertedSize * static_cast<size_t>(e) +
                                    f->ConvertedOffset);
                EXPECT_EQ(run, fields) << what;
            }
        }
    }
}

// The exported lookups on an open connection.
class DataFieldPtr : public conntest::ConnectionTest {
protected:
    // Each test gets its own connection, and TearDown closes it even when an ASSERT ends the test
    // early.
    void SetUp() override { conn = Open(); }
    void TearDown() override { TavoClose(conn); }
    int32_t conn = 0;
};

TEST_F(DataFieldPtr, EntrySizesOfEveryConnection)
{
    int32_t size = 0;
    EXPECT_EQ(TavoSizeOfFIFOEntry(conn, &size), 0u);
    EXPECT_EQ(size, 56);
    EXPECT_EQ(TavoSizeOfFIFOEntryRaw(conn, &size), 0u);
    EXPECT_EQ(size, 50);
}

// Offsets and sizes count only when result is 0; for other results the test expects a null address
// and size 0.
struct PtrCase {
    uint32_t group, identifier;
    uint32_t result;
    intptr_t convertedOffset;
    int32_t convertedSize;
    intptr_t rawOffset;
    int32_t rawSize;
};

TEST_F(DataFieldPtr, AddressIsEntryPlusOffset)
{
    const PtrCase cases[] = {
        {2, 1001, 0, 22, 8, 20, 6},
        {0, 1, 0, 0, 2, 0, 2},
        {3, 1003, 0, 52, 4, 46, 4},
        {1, 999, Tavo_FieldNotAvail, 0, 0, 0, 0},
        {1, 1, Tavo_FieldNotAvail, 0, 0, 0, 0},
        {0, 1000, Tavo_FieldNotAvail, 0, 0, 0, 0},
        {2, 500, Tavo_FieldNotAvail, 0, 0, 0, 0},
    };
    alignas(8) uint8_t entry[64] = {};
    for (const PtrCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "group " << c.group << " id " << c.identifier);
        for (bool raw : {false, true}) {
            // Both outputs start with values no case expects, so a lookup that fails to set or
            // clear them is noticed.
            void *field = &entry[63];
            int32_t size = -1;
            const auto fn = raw ? TavoGetDataFieldPtrRaw : TavoGetDataFieldPtr;
            EXPECT_EQ(fn(conn, entry, c.group, c.identifier, &field, &size), c.result);
            if (c.result == 0) {
                EXPECT_EQ(static_cast<uint8_t *>(field) - entry,
                          raw ? c.rawOffset : c.convertedOffset);
                EXPECT_EQ(size, raw ? c.rawSize : c.convertedSize);
            } else {
                EXPECT_EQ(field, nullptr);
                EXPECT_EQ(size, 0);
            }
        }
    }
}

TEST_F(DataFieldPtr, NullEntryGivesTheOffset)
{
    void *field = nullptr;
    int32_t size = 0;
    ASSERT_EQ(TavoGetDataFieldPtr(conn, nullptr, 3, 1001, &field, &size), 0u);
    // With a null entry the address is the offset itself, here 40 for the converted field 1001 of
    // group 3.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(field), 40u);
}

TEST_F(DataFieldPtr, RangeChecksComeFirstAndLeaveTheOutputs)
{
    // Identifier 0 is the end mark in the table and must not be found as a field. Handle 0 gets
    // the same result as the open connection, which shows that the ranges are checked before the
    // handle.
    const std::pair<uint32_t, uint32_t> bad[] = {
        {4, 1}, {0xFFFFFFFF, 1000}, {1, 1004}, {1, 0}, {0, 0}};
    for (const auto &[group, identifier] : bad) {
        for (int32_t handle : {conn, 0}) {
            void *field = &field;
            int32_t size = -1;
            EXPECT_EQ(TavoGetDataFieldPtr(handle, nullptr, group, identifier, &field, &size),
                      Tavo_ParamInvalid);
            EXPECT_EQ(TavoGetDataFieldPtrRaw(handle, nullptr, group, identifier, &field, &size),
                      Tavo_ParamInvalid);
            EXPECT_EQ(field, &field);
            EXPECT_EQ(size, -1);
        }
    }
}

TEST_F(DataFieldPtr, HandleErrors)
{
    int32_t axes[3] = {};
    uint32_t made = 0;
    ASSERT_EQ(TavoGetAxis(conn, axes, 3, &made), 0u);
    void *field = nullptr;
    int32_t size = 0;
    // Group and identifier are valid here, so the result can only come from the handle. An axis
    // handle is refused although it is in use, because it does not name a connection.
    EXPECT_EQ(TavoGetDataFieldPtr(axes[0], nullptr, 1, 1000, &field, &size), Tavo_InvalidHandle);
    EXPECT_EQ(TavoGetDataFieldPtrRaw(0, nullptr, 1, 1000, &field, &size), Tavo_InvalidHandle);
    EXPECT_EQ(TavoSizeOfFIFOEntry(axes[1], &size), Tavo_InvalidHandle);
    EXPECT_EQ(TavoSizeOfFIFOEntryRaw(9000, &size), Tavo_InvalidHandle);
}

} // namespace
