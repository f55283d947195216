// Packaged transfers: parameter list, compensation tables, SPC values and
// measurement series.
#include "emu_fixture.h"

namespace {

using namespace simtest;
namespace cmd = tavosim::cmd;

// Checks transfers that are cut into numbered packages, in both directions. read() sends one
// request, takes the packages that follow and joins them into one list; write() cuts a list, sends
// package after package and returns their statuses. The parameter list is replaced only by an
// upload that is complete and ends with '#', so refused or unfinished uploads leave the old one
// readable. A read with nothing to deliver answers with a nonzero data status instead of list
// data.
class TablesTest : public EmulatorTest {
protected:
    // One packaged read: the packages with their counters, joined by number.
    std::string read(uint32_t code, const Bytes &request = {}, uint8_t *dataStatus = nullptr)
    {
        // Taken before the call, so that it is the counter of the request itself; the packages of
        // the answer must carry this value plus 0, 1, 2 and so on.
        const uint32_t counter = client->nextCounter();
        tavosim::Frame first = call(code, request);
        EXPECT_GE(first.payload.size(), 4u);
        // Byte 1 is the data status, byte 2 the package number from 1, byte 3 the total; the list
        // text starts at byte 4.
        if (dataStatus)
            *dataStatus = first.payload[1];
        if (first.payload[1] != 0)
            return {};
        const uint8_t total = first.payload[3];
        std::vector<std::string> parts(total);
        auto take = [&](const tavosim::Frame &f, uint32_t k) {
            EXPECT_EQ(f.counter, counter + k);
            EXPECT_EQ(f.payload[2], k + 1);
            EXPECT_EQ(f.payload[3], total);
            EXPECT_LE(f.payload.size(), 1404u);
            // Stored by the package's own number, so joining the parts follows the numbering and
            // not the arrival.
            parts[f.payload[2] - 1].assign(f.payload.begin() + 4, f.payload.end());
        };
        take(first, 0);
        for (uint32_t k = 1; k < total; ++k) {
            auto f = client->receive();
            EXPECT_TRUE(f);
            if (!f)
                return {};
            take(*f, k);
        }
        std::string all;
        for (auto &p : parts)
            all += p;
        return all;
    }
    // One packaged write as the library sends it: 1400 list bytes and a zero per package.
    std::vector<uint8_t> write(uint32_t code, const std::string &list)
    {
        // 3000 bytes give 3 packages of 1400, 1400 and 200. Exactly 1400 bytes give 2, the second
        // with no list bytes but still its head and zero.
        const std::size_t n = list.size() / 1400 + 1;
        std::vector<uint8_t> statuses;
        for (std::size_t k = 1; k <= n; ++k) {
            const std::size_t from = (k - 1) * 1400, to = std::min(k * 1400, list.size());
            std::string package = {static_cast<char>(k), static_cast<char>(n)};
            package += list.substr(from, to - from);
            package += '\0';
            statuses.push_back(status8(code, Bytes(package.begin(), package.end())));
        }
        return statuses;
    }
};

std::string BigList(std::size_t length)
{ // ends with the end mark
    std::string s;
    // length counts the end mark: 3000 gives 2999 letters and '#'. As 1400 is no multiple of 26,
    // the three packages start at different letters (A, W, S), so a mix-up of their order shows.
    for (std::size_t i = 0; s.size() + 1 < length; ++i)
        s += static_cast<char>('A' + i % 26);
    return s + "#";
}

TEST_F(TablesTest, ParameterListReadsWithEndMark)
{
    const std::string list = read(cmd::Get_ParameterList);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), '#');
    EXPECT_NE(list.find("PRESET="), std::string::npos);
}

TEST_F(TablesTest, ParameterListRoundTripsInSeveralPackages)
{
    const std::string list = BigList(3000); // three packages each way
    EXPECT_EQ(write(cmd::Set_ParameterList, list), (std::vector<uint8_t>{0, 0, 0}));
    const std::string back = read(cmd::Get_ParameterList);
    EXPECT_EQ(back, list);
}

TEST_F(TablesTest, RefusedUploadsKeepTheOldList)
{
    const std::string before = read(cmd::Get_ParameterList);
    EXPECT_EQ(write(cmd::Set_ParameterList, std::string(10, 'x')),
              (std::vector<uint8_t>{1}));                          // no "#"
    EXPECT_EQ(status8(cmd::Set_ParameterList, {2, 3, 'a', 0}), 1); // package 2 without package 1
    EXPECT_EQ(status8(cmd::Set_ParameterList, {1, 2, 'a', 0}), 0);
    EXPECT_EQ(status8(cmd::Set_ParameterList, {1, 2, 'b', 0}), 0); // package 1 again starts anew
    EXPECT_EQ(status8(cmd::Set_ParameterList, {3, 2, '#', 0}), 1);
    EXPECT_EQ(status8(cmd::Set_ParameterList, {0, 0}), 1);
    EXPECT_EQ(read(cmd::Get_ParameterList), before);
}

TEST_F(TablesTest, CompensationTablesPerAxis)
{
    uint8_t status = 0;
    read(cmd::Get_ErrorCompTable, {1}, &status);
    EXPECT_EQ(status, 1); // none yet
    read(cmd::Get_ErrorCompTable, {4}, &status);
    EXPECT_EQ(status, 2);
    // The upload carries no separate axis number; the table's own head, X2 here, decides where it
    // goes, and axis 1 stays without a table.
    const std::string table = "X2;0=0;100=3;200=-2#";
    EXPECT_EQ(write(cmd::Set_ErrorCompTable, table), (std::vector<uint8_t>{0}));
    EXPECT_EQ(read(cmd::Get_ErrorCompTable, {2}), table);
    read(cmd::Get_ErrorCompTable, {1}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(write(cmd::Set_ErrorCompTable, "Y1;0=0#"), (std::vector<uint8_t>{1}));
    Bytes lcd = payload(cmd::Get_LCD_Data);
    EXPECT_EQ(lcd[35], '1'); // KORR: a table is in use
}

TEST_F(TablesTest, SpcValuesGrowWithPrintAndAreDeleted)
{
    uint8_t status = 0;
    read(cmd::Get_SPC_Value, {}, &status);
    EXPECT_EQ(status, 1);
    // Down and then the second soft key; each PRINT appends the 12-character display and a line
    // end.
    ASSERT_EQ(status8(cmd::TavoKeyCmd, {16}), 0); // page 2
    ASSERT_EQ(status8(cmd::TavoKeyCmd, {18}), 0); // PRINT
    ASSERT_EQ(status8(cmd::TavoKeyCmd, {18}), 0);
    EXPECT_EQ(read(cmd::Get_SPC_Value), "     10.0000\r\n     10.0000\r\n");
    EXPECT_EQ(status8(cmd::TavoModeCmd, {10}), 1);
    read(cmd::Get_SPC_Value, {}, &status);
    EXPECT_EQ(status, 1);
}

TEST_F(TablesTest, MeasurementSeriesValuesGrow)
{
    uint8_t status = 0;
    read(cmd::Get_MeasSerie_Value, {1}, &status);
    EXPECT_EQ(status, 1);
    read(cmd::Get_MeasSerie_Value, {0}, &status);
    EXPECT_EQ(status, 2);
    ASSERT_EQ(status8(cmd::TavoModeCmd, {5}), 0);
    // samples are taken ten times a second
    std::string values;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Each read returns the whole series so far, 6 bytes per sample, so values is replaced and not
    // added to. The deadline ends the wait if samples fail to come.
    while (values.size() < 3 * 6u && std::chrono::steady_clock::now() < deadline)
        values = read(cmd::Get_MeasSerie_Value, {1});
    ASSERT_GE(values.size(), 3 * 6u);
    EXPECT_EQ(values.size() % 6, 0u);
    Bytes first(values.begin(), values.begin() + 6);
    EXPECT_EQ(tavosim::GetPos48(first, 0), 40960);
    ASSERT_EQ(status8(cmd::TavoModeCmd, {6}), 0);
    EXPECT_NE(read(cmd::Get_SPC_Value).find("MIN"), std::string::npos); // the series went to SPC
}

} // namespace
