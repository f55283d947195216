// Packaged transfers against the device emulator: parameter lists and
// compensation tables of several packages written and read back, the SPC
// values and the series of a measurement read and deleted.
#include "emulator_channel_fixture.h"

#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// A list of `length` bytes ending with its only end mark; `head` comes first.
Bytes MarkedList(const std::string &head, size_t length)
{
    // A head that already has length - 1 bytes or more is kept whole, so the list can come out
    // longer than asked: length 10 with the 11 bytes of "PRESET=1.5;" gives 12 bytes.
    Bytes list(head.begin(), head.end());
    // Filling by position makes a lost or shifted byte show up in a comparison.
    while (list.size() + 1 < length)
        list.push_back(static_cast<uint8_t>('a' + list.size() % 26));
    list.push_back('#');
    return list;
}

// Lists and tables are compared through UpToEndMark, which needs their mark. SPC text is not cut
// at a mark, so its tests take the expected text from the device model and compare by Prefix.
class PackagedOnEmulator : public EmulatorChannelTest {
protected:
    // Reads with a buffer that has room for the largest answer; the answer is
    // 1400 bytes per package.
    using ReadFn = uint32_t (*)(int32_t, uint8_t *, int32_t, int32_t *);
    // gtest's ASSERT macros need a void function, so failures here are recorded by EXPECT and the
    // test goes on with what is returned. An expected error gives an empty list and its length is
    // not checked.
    Bytes ReadAll(ReadFn read, int32_t handle, uint32_t expected = 0)
    {
        // 170 packages of 1400 bytes make 238000; the read wants one byte more, as room for a
        // zero.
        Bytes buffer(238001, 0xEE);
        int32_t length = -1;
        const auto size = static_cast<int32_t>(buffer.size());
        EXPECT_EQ(read(handle, buffer.data(), size, &length), expected);
        if (expected != 0)
            return {};
        // The preset -1 leaves a remainder of -1, so a call that does not set the length fails
        // here.
        EXPECT_EQ(length % 1400, 0);
        buffer.resize(static_cast<size_t>(length));
        return buffer;
    }

    // n must not exceed answer.size(); nothing here checks it.
    static std::string Prefix(const Bytes &answer, size_t n)
    {
        return std::string(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(n));
    }

    static Bytes UpToEndMark(const Bytes &answer)
    {
        // Starts at byte 1, since a "#" in byte 0 does not end a list: "#A=1#" is kept whole.
        for (size_t i = 1; i < answer.size(); ++i)
            if (answer[i] == '#') {
                // Behind the mark the answer is zero-padded to its packages.
                for (size_t j = i + 1; j < answer.size(); ++j)
                    EXPECT_EQ(answer[j], 0) << "at " << j;
                return Bytes(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            }
        ADD_FAILURE() << "no end mark in the answer";
        return answer;
    }
};

TEST_F(PackagedOnEmulator, ParameterListsOfSeveralPackagesReadBackAsWritten)
{
    // 1400 and 2800 fill their packages to the last byte, and 11991 is the longest list the write
    // accepts.
    for (size_t length : {size_t{10}, size_t{1400}, size_t{2800}, size_t{4321}, size_t{11991}}) {
        SCOPED_TRACE("length " + std::to_string(length));
        const Bytes list = MarkedList("PRESET=1.5;", length);
        ASSERT_EQ(TavoSet_ParameterList(conn, list.data(), static_cast<uint32_t>(list.size())), 0u);
        const Bytes answer = ReadAll(TavoGet_ParameterList, conn);
        // Rounds up to whole packages: 4321 gives 5720 / 1400 = 4, so 5600 bytes, while exactly
        // 1400 stays one package.
        EXPECT_EQ(answer.size(), (length + 1399) / 1400 * 1400);
        EXPECT_EQ(UpToEndMark(answer), list);
    }
}

TEST_F(PackagedOnEmulator, BytesBehindTheEndMarkAreNotStored)
{
    Bytes given = MarkedList("A=1;", 3000);
    const Bytes tail(5000, 'T');
    Bytes longer = given;
    longer.insert(longer.end(), tail.begin(), tail.end());
    ASSERT_EQ(TavoSet_ParameterList(conn, longer.data(), static_cast<uint32_t>(longer.size())), 0u);
    EXPECT_EQ(UpToEndMark(ReadAll(TavoGet_ParameterList, conn)), given);
    // The answer is padded to whole packages and hides the stored length, so that is taken from
    // the model.
    const auto stored =
        FromModel<size_t>([](tavosim::DeviceModel &m) { return m.stored.parameterList.size(); });
    EXPECT_EQ(stored, given.size());
}

TEST_F(PackagedOnEmulator, AListTheDeviceRefusesLeavesTheStoredOne)
{
    const Bytes good = MarkedList("B=2;", 1500);
    ASSERT_EQ(TavoSet_ParameterList(conn, good.data(), static_cast<uint32_t>(good.size())), 0u);
    // The device takes a list only with its end mark.
    const Bytes unmarked(2000, 'u');
    // 2000 bytes are within the length limit, so the refusal comes from the device and not from
    // the library's own length check.
    EXPECT_EQ(TavoSet_ParameterList(conn, unmarked.data(), 2000), Tavo_InvParamList);
    EXPECT_EQ(UpToEndMark(ReadAll(TavoGet_ParameterList, conn)), good);
}

TEST_F(PackagedOnEmulator, CompensationTablesGoToTheAxisTheyName)
{
    // The name counts from 1 and the array from 0: "X2;" belongs to axes[1].
    const Bytes table = MarkedList("X2;comp;", 3500);
    ASSERT_EQ(TavoSet_ErrorCompTable(conn, table.data(), static_cast<uint32_t>(table.size())), 0u);
    EXPECT_EQ(UpToEndMark(ReadAll(TavoGet_ErrorCompTable, axes[1])), table);
    ReadAll(TavoGet_ErrorCompTable, axes[0], Tavo_NoData);

    const Bytes other = MarkedList("X3;", 2800);
    ASSERT_EQ(TavoSet_ErrorCompTable(conn, other.data(), static_cast<uint32_t>(other.size())), 0u);
    EXPECT_EQ(UpToEndMark(ReadAll(TavoGet_ErrorCompTable, axes[2])), other);
    EXPECT_EQ(UpToEndMark(ReadAll(TavoGet_ErrorCompTable, axes[1])), table);

    // An axis the device does not have: no table for it, and none is taken.
    emu.withModel([](tavosim::DeviceModel &m) {
        m.state.axes[2].cfg.interface = tavosim::AxisInterface::Absent;
    });
    ReadAll(TavoGet_ErrorCompTable, axes[2], Tavo_InvChannel);
    // The same table was accepted above, so the absent axis is the reason for the refusal.
    EXPECT_EQ(TavoSet_ErrorCompTable(conn, other.data(), static_cast<uint32_t>(other.size())),
              Tavo_InvCmpTable);
}

TEST_F(PackagedOnEmulator, MeasurementsGiveSpcValuesAndSeriesUntilDeleted)
{
    ReadAll(TavoGet_SPC_Value, conn, Tavo_NoData);
    MoveTo(0, 4096);
    // A negative position, so that the sign of the 48-bit counts is tested below.
    MoveTo(2, -8192);
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(TavoStartMeasurement(conn), 0u);
        EXPECT_EQ(TavoStartMeasurement(conn), Tavo_CantStartMeasurement); // already running
        ASSERT_EQ(TavoStopMeasurement(conn), 0u);
    }
    EXPECT_EQ(TavoStopMeasurement(conn), Tavo_CantStoppMeasurement);

    // Each run stored one SPC record; the answer holds them in order.
    const std::string spc = FromModel<std::string>([](tavosim::DeviceModel &m) {
        std::string all;
        for (const auto &v : m.state.panel.spcValues)
            all += v;
        return all;
    });
    ASSERT_FALSE(spc.empty());
    Bytes answer = ReadAll(TavoGet_SPC_Value, conn);
    ASSERT_GE(answer.size(), spc.size());
    EXPECT_EQ(Prefix(answer, spc.size()), spc);
    EXPECT_NE(spc.find("MIN"), std::string::npos);

    // The series of the last run, one 48-bit count per sample.
    for (int axis : {0, 2}) {
        SCOPED_TRACE("axis " + std::to_string(axis));
        const auto series = FromModel<std::vector<int64_t>>(
            [axis](tavosim::DeviceModel &m) { return m.state.axes[axis].series; });
        ASSERT_FALSE(series.empty());
        answer = ReadAll(TavoGet_MeasSerie_Value, axes[axis]);
        ASSERT_GE(answer.size(), series.size() * 6);
        for (size_t i = 0; i < series.size(); ++i) {
            uint64_t v = 0;
            // The lowest byte comes first in the answer, so the loop starts with byte 5, the
            // highest.
            for (int b = 5; b >= 0; --b)
                v = v << 8 | answer[i * 6 + static_cast<size_t>(b)];
            // Shifting up and back down by 16 copies bit 47 into the upper bits: -8192 arrives as
            // 00 E0 FF FF FF FF, v is 0x0000FFFFFFFFE000, and the result is -8192 again.
            EXPECT_EQ(static_cast<int64_t>(v << 16) >> 16, series[i]) << "sample " << i;
            EXPECT_EQ(series[i], axis == 0 ? 4096 : -8192);
        }
    }

    EXPECT_EQ(TavoDelete_SPC_Values(conn), 0u);
    ReadAll(TavoGet_SPC_Value, conn, Tavo_NoData);
}

TEST_F(PackagedOnEmulator, SpcValuesOfSeveralPackagesAreJoined)
{
    emu.withModel([](tavosim::DeviceModel &m) {
        // The 100 records have 34 or 35 bytes each, 3490 together. That makes three packages, and
        // both package borders fall inside a record.
        for (int i = 0; i < 100; ++i)
            m.state.panel.spcValues.push_back("SPC value number " + std::to_string(i) +
                                              " of a long run\r\n");
    });
    const std::string spc = FromModel<std::string>([](tavosim::DeviceModel &m) {
        std::string all;
        for (const auto &v : m.state.panel.spcValues)
            all += v;
        return all;
    });
    ASSERT_GT(spc.size(), 2800u);
    const Bytes answer = ReadAll(TavoGet_SPC_Value, conn);
    EXPECT_EQ(answer.size(), (spc.size() + 1399) / 1400 * 1400);
    EXPECT_EQ(Prefix(answer, spc.size()), spc);
    EXPECT_EQ(TavoDelete_SPC_Values(conn), 0u);
    ReadAll(TavoGet_SPC_Value, conn, Tavo_NoData);
}

} // namespace
