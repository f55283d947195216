// Spot checks of the command table: the rows whose layouts are easy to get
// wrong, parameter by parameter. The shape rules that hold for every row
// are checked while the table compiles.
#include "command_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Param {
    int32_t Type;
    int32_t Offset;
    int32_t Size;
    std::string Name;
};

struct RowCase {
    CommandIndex Index;
    std::string Name;
    uint32_t Code;
    std::vector<Param> Request;
    int32_t ReplyCount; // -1: no reply; otherwise must equal Reply.size()
    std::vector<Param> Reply;
};

void PrintTo(const RowCase &c, std::ostream *os) { *os << c.Name; }

Param u8(int32_t offset, const char *name) { return {PT_U8, offset, 1, name}; }
Param u16(int32_t offset, const char *name) { return {PT_U16, offset, 2, name}; }
Param u24(int32_t offset, const char *name) { return {PT_U24, offset, 3, name}; }
Param u32(int32_t offset, const char *name) { return {PT_U32, offset, 4, name}; }
Param pos48(int32_t offset, const char *name) { return {PT_Pos48, offset, 6, name}; }
Param bytes(int32_t offset, int32_t size, const char *name) { return {PT_Bytes, offset, size, name}; }

RowCase row(CommandIndex index, const char *name, uint32_t code, std::vector<Param> request,
            std::vector<Param> reply)
{
    int32_t replyCount = static_cast<int32_t>(reply.size());
    return {index, name, code, std::move(request), replyCount, std::move(reply)};
}

const std::vector<RowCase> &rows()
{
    static const std::vector<RowCase> cases = {
        row(Cmd_CloseLink, "CloseLink", 100, {}, {}),
        row(Cmd_TestConnection, "TestConnection", 500, {bytes(0, -1, "TestData")},
            {bytes(0, -1, "TestData")}),
        row(Cmd_GetConnectionInfo, "GetConnectionInfo", 120, {},
            {u8(0, "ID"), u16(1, "LocalPort"), u32(3, "LocalIP"), u16(7, "RemotePort"),
             u32(9, "RemoteIP")}),
        row(Cmd_SetCustomNetwork, "SetCustomNetwork", 124,
            {u32(0, "IP"), u32(4, "Netmask"), u32(8, "Gateway"), u8(12, "DHCPFlag")},
            {u8(0, "Status")}),
        row(Cmd_SetHostname, "SetHostname", 126, {bytes(0, 32, "Hostname")}, {u8(0, "Status")}),
        row(Cmd_GetVersion, "GetVersion", 1025, {u8(0, "Mode")},
            {u32(0, "Firmware"), u32(4, "Reserved"), u32(8, "Reserved"), u32(12, "Reserved")}),
        row(Cmd_GetMACAddress, "GetMACAddress", 1027, {}, {bytes(0, 6, "MACAddress")}),
        row(Cmd_SetDestIPforSoftRT, "SetDestIPforSoftRT", 929, {u32(0, "IP"), u16(4, "Port")},
            {u8(0, "Status")}),
        row(Cmd_ResetTriggerCount, "ResetTriggerCount", 947, {u8(0, "Reserved")}, {}),
        row(Cmd_TriggerOutputConf, "TriggerOutputConf", 954,
            {u8(0, "Channel"), u8(1, "Mode"), u8(2, "Enable")}, {u32(0, "Status")}),
        row(Cmd_ReadExtOutputLevel, "ReadExtOutputLevel", 956, {u8(0, "Reserved")},
            {u8(0, "Mode"), u8(1, "Level"), u8(2, "Term"), u8(3, "Reserved")}),
        row(Cmd_ResetTimestCount, "ResetTimestCount", 962, {}, {}),
        row(Cmd_InputConfig, "InputConfig", 1008,
            {u8(0, "Channel"), u24(1, "Flags"), u32(4, "Channel"), u16(8, "Channel"),
             u32(10, "Channel")},
            {u32(0, "Status")}),
        row(Cmd_EnableRefPosLatch, "EnableRefPosLatch", 981, {u8(0, "Ref_1"), u8(1, "Ref_2")},
            {u8(0, "Status")}),
        row(Cmd_GetEncSupplyStatus, "GetEncSupplyStatus", 997, {}, {u8(0, "Active"), u8(1, "Error")}),
        row(Cmd_GetEncChannelData, "GetEncChannelData", 985, {u8(0, "Channel")},
            {u8(0, "Status"), u16(0, "TriggerCounter"), u16(2, "Status"), pos48(4, "Position"),
             u32(10, "Timestamp"), pos48(14, "ReferencePosition1"), pos48(20, "ReferencePosition2"),
             pos48(26, "DistanceCodedReferencePosition"), u16(32, "AnalogueEncoderSignalA"),
             u16(34, "AnalogueEncoderSignalB")}),
        row(Cmd_GetPosition, "GetPosition", 1281, {u8(0, "Channel")},
            {u32(0, "Status"), u16(0, "StatusWord"), pos48(2, "Position")}),
        row(Cmd_VenorModeCmd, "VenorModeCmd", 1282,
            {u8(0, "Channel"), u8(1, "Cmd"), u8(2, "Addr"), u16(3, "Data")},
            {u32(0, "Status"), u32(0, "Data_Low"), u32(4, "Data_High"), u16(0, "Status"),
             pos48(2, "Position"), u16(8, "AdditionalInfo1Status"), u16(10, "AdditionalInfo1"),
             u16(12, "AdditionalInfo2Status"), u16(14, "AdditionalInfo2")}),
        row(Cmd_GetIncrAndAbsPos, "GetIncrAndAbsPos", 1283, {u8(0, "Channel")},
            {u32(0, "Status"), u16(0, "StatusAbs"), pos48(2, "PositionAbs"), u16(8, "StatusIncr"),
             pos48(10, "PositionIncr")}),
        RowCase{Cmd_ResetTavo, "ResetTavo", 1, {u8(0, "Key")}, -1, {}},
        row(Cmd_IdentifyTavo, "IdentifyTavo", 2, {u8(0, "Mode")}, {u8(0, "Status")}),
        row(Cmd_GetInterfaceVersion, "GetInterfaceVersion", 1033, {}, {u32(0, "Version")}),
        row(Cmd_TavoModeCmd, "TavoModeCmd", 1537, {u8(0, "cmd")}, {u8(0, "Status")}),
        row(Cmd_TavoKeyCmd, "TavoKeyCmd", 1538, {u8(0, "key")}, {u8(0, "Status")}),
        row(Cmd_GetExtInputs, "GetExtInputs", 1545, {}, {bytes(0, 16, "level")}),
        row(Cmd_GetAxisInfo, "GetAxisInfo", 1548, {u8(0, "Channel")},
            {u8(0, "type_interface"), u8(1, "type_encoder"), u8(2, "kind_refmarks")}),
        row(Cmd_GetTemperature, "GetTemperature", 1540, {}, {u16(0, "Status"), pos48(2, "Position")}),
        row(Cmd_GetDisplayedPosition, "GetDisplayedPosition", 1563, {}, {bytes(0, 24, "displ_pos")}),
        row(Cmd_GetPositionInfo, "GetPositionInfo", 1542, {},
            {u16(0, "StatusWord"), pos48(2, "Position"), bytes(8, 24, "add_info")}),
        row(Cmd_Get_MeasSerie_Value, "Get_MeasSerie_Value", 1562, {u8(0, "Channel")},
            {bytes(0, -1, "MeasSeries_Values")}),
        row(Cmd_Set_ParameterList, "Set_ParameterList", 1558,
            {u8(0, "ActualPackage"), u8(1, "NumberPackage"), bytes(2, -1, "ParameterList")},
            {u8(0, "Status")}),
        row(Cmd_Set_ErrorCompTable, "Set_ErrorCompTable", 1560,
            {u8(0, "ActualPackage"), u8(1, "NumberPackage"), bytes(2, -1, "CompTable")},
            {u8(0, "Status")}),
        row(Cmd_GetTimerTriggerPeriod, "GetTimerTriggerPeriod", 1564, {}, {u32(0, "Period")}),
        row(Cmd_Get_LCD_Data, "Get_LCD_Data", 1565, {}, {bytes(0, -1, "LCD_Data")}),
    };
    return cases;
}

class CommandRow : public testing::TestWithParam<RowCase> {};

void expectParams(const ParamDescriptor *slots, const std::vector<Param> &expected, const char *side)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::string(side) + " parameter " + std::to_string(i) + " " + expected[i].Name);
        EXPECT_EQ(slots[i].Type, expected[i].Type);
        EXPECT_EQ(slots[i].Offset, expected[i].Offset);
        EXPECT_EQ(slots[i].Size, expected[i].Size);
        ASSERT_NE(slots[i].Name, nullptr);
        EXPECT_EQ(std::string(slots[i].Name), expected[i].Name);
    }
}

TEST_P(CommandRow, MatchesTheDeviceLayout)
{
    const RowCase &c = GetParam();
    const CommandDescriptor &d = Commands[c.Index];
    ASSERT_NE(d.Name, nullptr);
    EXPECT_EQ(std::string(d.Name), c.Name);
    EXPECT_EQ(d.Code, c.Code);
    ASSERT_EQ(d.RequestCount, static_cast<int32_t>(c.Request.size()));
    ASSERT_EQ(d.ReplyCount, c.ReplyCount);
    expectParams(d.Request, c.Request, "request");
    expectParams(d.Reply, c.Reply, "reply");
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandRow, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<RowCase> &info) { return info.param.Name; });

// Empty sides carry the placeholder in their first slot; the wrappers rely
// on the count, not the slot, but the table keeps the device's convention.
TEST(CommandTable, EmptySidesCarryThePlaceholder)
{
    for (CommandIndex index : {Cmd_CloseLink, Cmd_ResetTavo, Cmd_RequestMaster, Cmd_ResetTimestCount}) {
        const CommandDescriptor &d = Commands[index];
        SCOPED_TRACE(d.Name);
        const ParamDescriptor &empty = d.RequestCount == 0 ? d.Request[0] : d.Reply[0];
        EXPECT_EQ(empty.Type, PT_Unused);
        EXPECT_EQ(empty.Offset, 0);
        EXPECT_EQ(empty.Size, 0);
        ASSERT_NE(empty.Name, nullptr);
        EXPECT_EQ(std::string(empty.Name), "Unused");
    }
}

// Only one command goes without an answer: the reset, after which the
// device restarts.
TEST(CommandTable, OnlyTheResetAwaitsNoReply)
{
    for (int32_t i = 0; i < Cmd_Count; ++i) {
        SCOPED_TRACE(Commands[i].Name);
        if (i == Cmd_ResetTavo)
            EXPECT_EQ(Commands[i].ReplyCount, -1);
        else
            EXPECT_GE(Commands[i].ReplyCount, 0);
    }
}

TEST(CommandTable, EndsWithTheClosingRecordAfterRow93)
{
    EXPECT_EQ(Cmd_Count, 94);
    EXPECT_EQ(Cmd_Get_LCD_Data, 93);
    EXPECT_EQ(Commands[Cmd_Count].Name, nullptr);
    EXPECT_EQ(Commands[Cmd_Count].Code, 0u);
    EXPECT_EQ(Commands[Cmd_Count].RequestCount, 0);
    EXPECT_EQ(Commands[Cmd_Count].ReplyCount, 0);
}

} // namespace
