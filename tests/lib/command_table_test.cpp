// The command table against the device's layouts, every row parameter by
// parameter: a wrong code, offset or size breaks one function silently. The
// shape rules that hold for every row are checked while the table compiles.
#include "command_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Holds every row of Commands against an expected layout written out by hand. rows() builds the
// expected list once; CommandRow runs one test per entry, picks the descriptor by the entry's
// Index and hands its request and reply slots to expectParams. The plain tests cover what single
// rows cannot show: that the list is complete and in table order, what an unused slot holds, which
// command has no reply, and how the table ends. The order of the list therefore matters, and a new
// command needs an entry at the position of its index.
struct Param {
    int32_t Type;
    int32_t Offset;
    int32_t Size;
    std::string Name;
};

// ReplyCount stands beside Reply because an empty list is ambiguous: CloseLink has no reply
// parameters and expects 0, ResetTavo has none either and expects -1.
struct RowCase {
    CommandIndex Index;
    std::string Name;
    uint32_t Code;
    std::vector<Param> Request;
    int32_t ReplyCount; // -1: no reply; otherwise must equal Reply.size()
    std::vector<Param> Reply;
};

// GoogleTest finds this overload through the namespace of RowCase, so it has to stay beside the
// type. A failing case is then shown by its command name instead of a dump of its bytes.
void PrintTo(const RowCase &c, std::ostream *os)
{
    *os << c.Name;
}

// The helpers from here to pos48 tie a type to its width, so a row states only offset and name and
// cannot pair a type with the wrong size. u8(12, "DHCPFlag") becomes {PT_U8, 12, 1, "DHCPFlag"}.
Param u8(int32_t offset, const char *name)
{
    return {PT_U8, offset, 1, name};
}
Param u16(int32_t offset, const char *name)
{
    return {PT_U16, offset, 2, name};
}
// Three bytes wide with no padding: the Flags of InputConfig start at 1 and end before 4, where
// the next parameter begins.
Param u24(int32_t offset, const char *name)
{
    return {PT_U24, offset, 3, name};
}
Param u32(int32_t offset, const char *name)
{
    return {PT_U32, offset, 4, name};
}
// Positions take six bytes. In GetEncChannelData the one at offset 4 runs up to 10, which is the
// offset of Timestamp.
Param pos48(int32_t offset, const char *name)
{
    return {PT_Pos48, offset, 6, name};
}
// The size is passed on as given. Rows use a byte count where the length is fixed, such as 6 for
// MACAddress, and -1 in others, such as TestData. The -1 is compared literally, so the table has
// to hold -1 as well. The same name can differ by direction: Hostname is 32 in the request that
// sets it and -1 in the reply that reads it.
Param bytes(int32_t offset, int32_t size, const char *name)
{
    return {PT_Bytes, offset, size, name};
}

// Derives the reply count from the list, so it can never yield -1. A command without a reply has
// to be written as a RowCase directly, as ResetTavo is.
RowCase row(CommandIndex index, const char *name, uint32_t code, std::vector<Param> request,
            std::vector<Param> reply)
{
    // Counted before the list is moved into the result, since a vector that has been moved from no
    // longer has a dependable size. The cast is needed because braces do not allow the narrowing
    // from size_t.
    int32_t replyCount = static_cast<int32_t>(reply.size());
    return {index, name, code, std::move(request), replyCount, std::move(reply)};
}

// The list is built on the first call and lives until the program ends, so the suite and the
// completeness test work from the same entries and the reference stays valid.
const std::vector<RowCase> &rows()
{
    // Entry i must carry the index i; the codes follow no such order. Offsets count bytes and
    // usually run on without gaps: GetConnectionInfo has widths 1, 2, 4, 2, 4 and offsets 0, 1, 3,
    // 7, 9. Some replies overlap instead: GetPosition has a u32 Status and a u16 StatusWord both
    // at 0, so an offset cannot be worked out by adding up the sizes before it. Names may repeat
    // within a row, as Channel does in InputConfig, so a parameter is identified by its position.
    static const std::vector<RowCase> cases = {
        row(Cmd_CloseLink, "CloseLink", 100, {}, {}),
        row(Cmd_TestConnection, "TestConnection", 500, {bytes(0, -1, "TestData")},
            {bytes(0, -1, "TestData")}),
        row(Cmd_EnDisableKill, "EnDisableKill", 122, {u8(0, "Flag")}, {}),
        row(Cmd_RequestMaster, "RequestMaster", 129, {}, {u32(0, "Status")}),
        row(Cmd_ReleaseMaster, "ReleaseMaster", 130, {}, {u32(0, "Status")}),
        row(Cmd_KillOther, "KillOther", 121, {u8(0, "ID")}, {u8(0, "Status")}),
        row(Cmd_GetConnectionInfo, "GetConnectionInfo", 120, {},
            {u8(0, "ID"), u16(1, "LocalPort"), u32(3, "LocalIP"), u16(7, "RemotePort"),
             u32(9, "RemoteIP")}),
        row(Cmd_GetCustomNetwork, "GetCustomNetwork", 123, {},
            {u32(0, "IP"), u32(4, "Netmask"), u32(8, "Gateway"), u8(12, "DHCPFlag")}),
        row(Cmd_SetCustomNetwork, "SetCustomNetwork", 124,
            {u32(0, "IP"), u32(4, "Netmask"), u32(8, "Gateway"), u8(12, "DHCPFlag")},
            {u8(0, "Status")}),
        row(Cmd_GetHostname, "GetHostname", 125, {}, {bytes(0, -1, "Hostname")}),
        row(Cmd_SetHostname, "SetHostname", 126, {bytes(0, 32, "Hostname")}, {u8(0, "Status")}),
        row(Cmd_RestoreDefHostname, "RestoreDefHostname", 127, {}, {u8(0, "Status")}),
        row(Cmd_SetDHCPTimeout, "SetDHCPTimeout", 128, {u8(0, "Timeout")}, {u8(0, "Status")}),
        row(Cmd_GetBootMode, "GetBootMode", 1024, {}, {u8(0, "BootMode")}),
        row(Cmd_GetVersion, "GetVersion", 1025, {u8(0, "Mode")},
            {u32(0, "Firmware"), u32(4, "Reserved"), u32(8, "Reserved"), u32(12, "Reserved")}),
        row(Cmd_GetSerialNumber, "GetSerialNumber", 1026, {}, {bytes(0, -1, "Serials")}),
        row(Cmd_GetMACAddress, "GetMACAddress", 1027, {}, {bytes(0, 6, "MACAddress")}),
        row(Cmd_GetUpdateError, "GetUpdateError", 1032, {}, {u8(0, "State")}),
        row(Cmd_EnDisableSoftRT, "EnDisableSoftRT", 928, {u8(0, "Active")}, {u8(0, "Status")}),
        row(Cmd_SetDestIPforSoftRT, "SetDestIPforSoftRT", 929, {u32(0, "IP"), u16(4, "Port")},
            {u8(0, "Status")}),
        row(Cmd_EnDisTimerTrig, "EnDisTimerTrig", 944, {u8(0, "Mode")}, {u8(0, "Status")}),
        row(Cmd_SoftwareTrigger, "SoftwareTrigger", 949, {u8(0, "Source")}, {u8(0, "Status")}),
        row(Cmd_GetTriggerTicks, "GetTriggerTicks", 952, {}, {u8(0, "Ticks")}),
        row(Cmd_SetTriggerPeriod, "SetTriggerPeriod", 945, {u32(0, "Period")}, {u8(0, "Status")}),
        row(Cmd_EnDisExtTrig, "EnDisExtTrig", 946, {u8(0, "Channel")}, {u8(0, "Status")}),
        row(Cmd_ResetTriggerCount, "ResetTriggerCount", 947, {u8(0, "Reserved")}, {}),
        row(Cmd_EnDisTrigOut, "EnDisTrigOut", 950, {u8(0, "Channel")}, {u8(0, "Status")}),
        row(Cmd_EnDisTrigTerm, "EnDisTrigTerm", 951, {u8(0, "Channel")}, {u8(0, "Status")}),
        row(Cmd_TriggerInputConf, "TriggerInputConf", 953,
            {u8(0, "Channel"), u8(1, "Mode"), u8(2, "Term")}, {u32(0, "Status")}),
        row(Cmd_TriggerOutputConf, "TriggerOutputConf", 954,
            {u8(0, "Channel"), u8(1, "Mode"), u8(2, "Enable")}, {u32(0, "Status")}),
        row(Cmd_ReadExtInputLevel, "ReadExtInputLevel", 955, {u8(0, "Reserved")},
            {u8(0, "Mode"), u8(1, "Level"), u8(2, "Term"), u8(3, "Reserved")}),
        row(Cmd_ReadExtOutputLevel, "ReadExtOutputLevel", 956, {u8(0, "Reserved")},
            {u8(0, "Mode"), u8(1, "Level"), u8(2, "Term"), u8(3, "Reserved")}),
        row(Cmd_WriteExtOutputLevel, "WriteExtOutputLevel", 957, {u8(0, "Channel"), u8(1, "Level")},
            {u8(0, "Status")}),
        row(Cmd_EnDisTimestamp, "EnDisTimestamp", 960, {u8(0, "Channel"), u8(1, "Mode")},
            {u32(0, "Status")}),
        row(Cmd_GetTimestampTicks, "GetTimestampTicks", 963, {}, {u8(0, "Ticks")}),
        row(Cmd_SetTimestampPeriod, "SetTimestampPeriod", 961, {u32(0, "Time")}, {u8(0, "Status")}),
        row(Cmd_ResetTimestCount, "ResetTimestCount", 962, {}, {}),
        row(Cmd_ClrIncrEncErrors, "ClrIncrEncErrors", 993, {u8(0, "Channel"), u8(1, "Mask")},
            {u32(0, "Status")}),
        row(Cmd_ClrVenorEncErrors, "ClrVenorEncErrors", 994, {u8(0, "Channel"), u8(1, "Mask")},
            {u32(0, "Status")}),
        row(Cmd_ClrRefLatchStatus, "ClrRefLatchStatus", 995, {u8(0, "Channel"), u8(1, "Mask")},
            {u32(0, "Status")}),
        row(Cmd_ClrAmplitudeError, "ClrAmplitudeError", 977, {u8(0, "Channel")}, {u8(0, "Errors")}),
        row(Cmd_ClrNoiseError, "ClrNoiseError", 979, {u8(0, "Channel")}, {u8(0, "Status")}),
        row(Cmd_ClrTriggerError, "ClrTriggerError", 948, {u8(0, "Error")}, {}),
        row(Cmd_ClrEncSupplyError, "ClrEncSupplyError", 984, {u8(0, "Channel")}, {u8(0, "Status")}),
        row(Cmd_ClrRefPosLatched, "ClrRefPosLatched", 980, {u8(0, "Channel")}, {u8(0, "Status")}),
        row(Cmd_ClrDCRefPosValid, "ClrDCRefPosValid", 989, {u8(0, "Channel")}, {u8(0, "Status")}),
        row(Cmd_ClrDCRefPosError, "ClrDCRefPosError", 990, {u8(0, "Channel")}, {u8(0, "Status")}),
        row(Cmd_InputConfig, "InputConfig", 1008,
            {u8(0, "Channel"), u24(1, "Flags"), u32(4, "Channel"), u16(8, "Channel"),
             u32(10, "Channel")},
            {u32(0, "Status")}),
        row(Cmd_EnableRefPosLatch, "EnableRefPosLatch", 981, {u8(0, "Ref_1"), u8(1, "Ref_2")},
            {u8(0, "Status")}),
        row(Cmd_DisableRefPosLatch, "DisableRefPosLatch", 991, {u8(0, "Channel")},
            {u8(0, "Status")}),
        row(Cmd_GetRefPosLatchStat, "GetRefPosLatchStat", 992, {}, {u8(0, "Status")}),
        row(Cmd_EnDisEncSupply, "EnDisEncSupply", 978, {u8(0, "Channel")}, {u8(0, "Active")}),
        row(Cmd_SetEncSupply, "SetEncSupply", 996, {u8(0, "Channel"), u8(1, "Supply")},
            {u32(0, "Status")}),
        row(Cmd_GetEncSupplyStatus, "GetEncSupplyStatus", 997, {},
            {u8(0, "Active"), u8(1, "Error")}),
        row(Cmd_ClrPosCounter, "ClrPosCounter", 982, {u8(0, "Channel")}, {u8(0, "Active")}),
        row(Cmd_EnDisCompensation, "EnDisCompensation", 983,
            {u8(0, "Channel"), u8(1, "Compensation")}, {u32(0, "Status")}),
        row(Cmd_SetEncInputBandw, "SetEncInputBandw", 987, {u8(0, "Channel"), u8(1, "Bandwith")},
            {u32(0, "Status")}),
        row(Cmd_EnDisIncrInpTerm, "EnDisIncrInpTerm", 988, {u8(0, "Mode")}, {u8(0, "Status")}),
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
        row(Cmd_GetExtOutputs, "GetExtOutputs", 1546, {}, {bytes(0, 16, "level")}),
        row(Cmd_GetError, "GetError", 1541, {}, {bytes(0, -1, "message")}),
        row(Cmd_GetNumberAxis, "GetNumberAxis", 1547, {}, {u32(0, "axis")}),
        row(Cmd_GetRefMode, "GetRefMode", 1549, {}, {u8(0, "active")}),
        row(Cmd_GetAxisInfo, "GetAxisInfo", 1548, {u8(0, "Channel")},
            {u8(0, "type_interface"), u8(1, "type_encoder"), u8(2, "kind_refmarks")}),
        row(Cmd_GetStatusBar, "GetStatusBar", 1543, {}, {bytes(0, 16, "level")}),
        row(Cmd_GetStatusIndicator, "GetStatusIndicator", 1544, {}, {bytes(0, 16, "level")}),
        row(Cmd_SetMeasMode, "SetMeasMode", 1550, {u8(0, "measmode")}, {u8(0, "Status")}),
        row(Cmd_SetDatum, "SetDatum", 1551, {u8(0, "datumsetting")}, {u8(0, "Status")}),
        row(Cmd_SetLinearUnits, "SetLinearUnits", 1552, {u8(0, "linear")}, {u8(0, "Status")}),
        row(Cmd_SetAngularUnits, "SetAngularUnits", 1553, {u8(0, "angular")}, {u8(0, "Status")}),
        row(Cmd_SetMeasDisplay, "SetMeasDisplay", 1554, {u8(0, "meas_displ")}, {u8(0, "Status")}),
        row(Cmd_SetDisplayMode, "SetDisplayMode", 1555, {u8(0, "displ_mode")}, {u8(0, "Status")}),
        row(Cmd_GetDisplayMode, "GetDisplayMode", 1556, {}, {u8(0, "displ_mode")}),
        row(Cmd_GetTemperature, "GetTemperature", 1540, {},
            {u16(0, "Status"), pos48(2, "Position")}),
        row(Cmd_SetCompensation, "SetCompensation", 1539, {u8(0, "mode")}, {u8(0, "Status")}),
        row(Cmd_GetDisplayedPosition, "GetDisplayedPosition", 1563, {},
            {bytes(0, 24, "displ_pos")}),
        row(Cmd_GetPositionInfo, "GetPositionInfo", 1542, {},
            {u16(0, "StatusWord"), pos48(2, "Position"), bytes(8, 24, "add_info")}),
        row(Cmd_Get_SPC_Value, "Get_SPC_Value", 1561, {}, {bytes(0, -1, "SPC_Values")}),
        row(Cmd_Get_MeasSerie_Value, "Get_MeasSerie_Value", 1562, {u8(0, "Channel")},
            {bytes(0, -1, "MeasSeries_Values")}),
        row(Cmd_Get_ParameterList, "Get_ParameterList", 1557, {}, {bytes(0, -1, "ParameterList")}),
        row(Cmd_Get_ErrorCompTable, "Get_ErrorCompTable", 1559, {u8(0, "Channel")},
            {bytes(0, -1, "CompTable")}),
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

// Needs no set-up and no device: the parameter carries the expected values and Commands supplies
// the actual ones.
class CommandRow : public testing::TestWithParam<RowCase> {};

// Looks at as many slots as are expected and no further. The caller has to compare the counts
// first, because extra parameters in the table would go unnoticed here. An empty list passes
// without reading a slot.
void expectParams(const ParamDescriptor *slots, const std::vector<Param> &expected,
                  const char *side)
{
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Adds the place to each failure inside this pass of the loop, for example "request
        // parameter 1 Port" for SetDestIPforSoftRT. Without it, a message would show two numbers
        // and no hint of the slot they came from.
        SCOPED_TRACE(std::string(side) + " parameter " + std::to_string(i) + " " +
                     expected[i].Name);
        // These checks do not stop at the first difference, so one run reports a wrong type,
        // offset and size of the same slot together.
        EXPECT_EQ(slots[i].Type, expected[i].Type);
        EXPECT_EQ(slots[i].Offset, expected[i].Offset);
        EXPECT_EQ(slots[i].Size, expected[i].Size);
        // Must stop here on null, because building a std::string from a null pointer is undefined.
        // The assertion leaves only this function: after a failure on the request side, the test
        // still goes on to the reply side.
        ASSERT_NE(slots[i].Name, nullptr);
        EXPECT_EQ(std::string(slots[i].Name), expected[i].Name);
    }
}

TEST_P(CommandRow, MatchesTheDeviceLayout)
{
    const RowCase &c = GetParam();
    // The row is chosen by the enumerator, not by the place of the case in the list, so a case out
    // of order is still compared with its own command.
    const CommandDescriptor &d = Commands[c.Index];
    // Fatal for the same reason as in expectParams: the next line turns the pointer into a
    // std::string.
    ASSERT_NE(d.Name, nullptr);
    EXPECT_EQ(std::string(d.Name), c.Name);
    EXPECT_EQ(d.Code, c.Code);
    // Both counts are fatal, since with a wrong count the slot comparison would read unused slots
    // or skip used ones, and its messages would hide the real cause.
    ASSERT_EQ(d.RequestCount, static_cast<int32_t>(c.Request.size()));
    // Compared with the stored count and not with Reply.size(), which is 0 for ResetTavo while the
    // table has to say -1.
    ASSERT_EQ(d.ReplyCount, c.ReplyCount);
    expectParams(d.Request, c.Request, "request");
    expectParams(d.Reply, c.Reply, "reply");
}

// The list is copied into the suite when the tests are registered, and each entry becomes a test
// of its own, so a wrong row fails alone and can be run alone.
INSTANTIATE_TEST_SUITE_P(Rows, CommandRow, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<RowCase> &info) {
                             // The command name becomes the last part of the test name. GoogleTest
                             // accepts only letters, digits and underscores there and requires
                             // each name to be unique, which the row names have to respect.
                             return info.param.Name;
                         });

// The cases above stand in table order, one per row, so none is left out.
TEST(CommandTable, EveryRowHasItsCase)
{
    // The size check and the position check only prove completeness together: with 94 entries and
    // index i at place i, no command can be missing or listed twice. The size is fatal because the
    // positions mean little once it is wrong.
    ASSERT_EQ(rows().size(), static_cast<std::size_t>(Cmd_Count));
    for (std::size_t i = 0; i < rows().size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(rows()[i].Index), i) << rows()[i].Name;
}

// Empty sides carry the placeholder in their first slot; the wrappers rely
// on the count, not the slot, but the table keeps the device's convention.
TEST(CommandTable, EmptySidesCarryThePlaceholder)
{
    // The selection covers the different shapes: CloseLink and ResetTimestCount are empty on both
    // sides, RequestMaster has only a reply, and ResetTavo has only a request.
    for (CommandIndex index :
         {Cmd_CloseLink, Cmd_ResetTavo, Cmd_RequestMaster, Cmd_ResetTimestCount}) {
        const CommandDescriptor &d = Commands[index];
        SCOPED_TRACE(d.Name);
        // Takes the request side if it is empty and the reply side otherwise. For ResetTavo, with
        // one request parameter, that is Reply[0], so the placeholder is also expected where the
        // reply count is -1 and not 0.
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
    // Walks the table itself and not the expected list, so the rule is checked independently of
    // what the cases say.
    for (int32_t i = 0; i < Cmd_Count; ++i) {
        SCOPED_TRACE(Commands[i].Name);
        // A count of 0 still means that an answer is awaited, only one without parameters, as for
        // CloseLink. Just -1 stands for no answer.
        if (i == Cmd_ResetTavo)
            EXPECT_EQ(Commands[i].ReplyCount, -1);
        else
            EXPECT_GE(Commands[i].ReplyCount, 0);
    }
}

// The numbers are written out on purpose of the check: adding or removing a command changes them
// and makes this test fail until they are adjusted.
TEST(CommandTable, EndsWithTheClosingRecordAfterRow93)
{
    EXPECT_EQ(Cmd_Count, 94);
    EXPECT_EQ(Cmd_Get_LCD_Data, 93);
    // Index Cmd_Count lies one past the last command, so the table must hold 95 records for this
    // read to be valid. The null name sets the closing record apart from the commands, whose names
    // must not be null.
    EXPECT_EQ(Commands[Cmd_Count].Name, nullptr);
    EXPECT_EQ(Commands[Cmd_Count].Code, 0u);
    EXPECT_EQ(Commands[Cmd_Count].RequestCount, 0);
    EXPECT_EQ(Commands[Cmd_Count].ReplyCount, 0);
}

} // namespace
