// The rows of the device's command table: for each command its code and the
// type, position and size of every request and reply parameter. The rows are
// visible to every file so that the compiler can look a parameter up in its
// row by name (command_params.h); command_table.cpp checks their shape.
#pragma once

// Included by command_table.h after the enumerators.
#include <initializer_list>

namespace command_rows {

// An empty side gets this record in its first slot and zeros behind it. That tells a side left
// empty on purpose from the closing record, whose slots are all zero. isPlaceholder in
// command_table.cpp compares the type, both zeros and the text "Unused", so a change here has to
// be made there too.
constexpr ParamDescriptor kUnused = {PT_Unused, 0, 0, "Unused"};

// The numeric helpers tie a type to its width on the wire, so a row gives only offset and name.
// naturalSize in command_table.cpp repeats the widths, and a helper that disagrees with it fails
// the build at the first row using it. A new numeric type needs an enumerator, a helper and a case
// in that function.
constexpr ParamDescriptor U8(int32_t offset, const char *name)
{
    return {PT_U8, offset, 1, name};
}
// Offsets need no alignment, so a 16-bit field may start at an odd byte. In the GetConnectionInfo
// reply LocalPort takes bytes 1 and 2, and LocalIP follows at 3. Such fields have to be copied
// bytewise, not read through a uint16_t pointer.
constexpr ParamDescriptor U16(int32_t offset, const char *name)
{
    return {PT_U16, offset, 2, name};
}
// The value is held in a 32-bit word, yet the next field starts three bytes on and not four. In
// the InputConfig request Flags covers bytes 1 to 3 and the next parameter starts at 4.
constexpr ParamDescriptor U24(int32_t offset, const char *name)
{
    return {PT_U24, offset, 3, name};
}
constexpr ParamDescriptor U32(int32_t offset, const char *name)
{
    return {PT_U32, offset, 4, name};
}
// Six bytes on the wire but 64 bits in memory, which is what the int64_t overload of Command::Get
// is for. In the GetEncChannelData reply the position at 4 ends where the timestamp starts, at 10,
// and the three reference positions lie six bytes apart at 14, 20 and 26.
constexpr ParamDescriptor Pos48(int32_t offset, const char *name)
{
    return {PT_Pos48, offset, 6, name};
}
// The row gives the size here, so it must be above zero, and offset plus size may not pass the
// 1588-byte payload. The add_info field of GetPositionInfo starts at 8 with 24 bytes and so ends
// at 32.
constexpr ParamDescriptor Bytes(int32_t offset, int32_t size, const char *name)
{
    return {PT_Bytes, offset, size, name};
}
// A byte string whose length the caller gives.
constexpr ParamDescriptor Variable(int32_t offset, const char *name)
{
    // With -1 there is no end to test, so the shape check looks at the offset alone and the length
    // must be kept within the frame when the command is used. ParameterList in the
    // Set_ParameterList request starts at 2, which leaves 1588 - 2 = 1586 bytes. In a request such
    // a field must come last, because requestsDoNotOverlap wants the other fields to end at or
    // before its offset.
    return {PT_Bytes, offset, -1, name};
}

// Fills the slots of one side from its list; an empty list gets the
// placeholder. The counts follow from the lists, so they cannot disagree.
template <int N>
constexpr int32_t fill(ParamDescriptor (&slots)[N], std::initializer_list<ParamDescriptor> params)
{
    if (params.size() == 0) {
        slots[0] = kUnused;
        return 0;
    }
    // Copying in list order makes a parameter's place in the braces its slot number. Slots past
    // the last one keep the zeros that row gave them, which sideIsWellFormed insists on. For
    // SetDestIPforSoftRT, IP goes to slot 0, Port to slot 1, and slots 2 to 7 stay zero.
    int i = 0;
    for (const ParamDescriptor &p : params)
        slots[i++] = p; // more parameters than slots stops the compilation here
    return i;
}

// An empty reply list is a reply without parameters; see withoutReply.
constexpr CommandDescriptor row(const char *name, uint32_t code,
                                std::initializer_list<ParamDescriptor> request,
                                std::initializer_list<ParamDescriptor> reply)
{
    // The braces zero both slot arrays before fill writes the leading entries. Without them the
    // slots beyond the count would have no value, and the checks could not read them at compile
    // time.
    CommandDescriptor d{};
    d.Name = name;
    d.Code = code;
    // N comes from the array, 8 here and 16 for the reply, so a new array size in
    // CommandDescriptor is picked up by itself. The limits in rowIsWellFormed are written out as
    // numbers and must be changed along with it.
    d.RequestCount = fill(d.Request, request);
    d.ReplyCount = fill(d.Reply, reply);
    return d;
}

// A command after which the device sends nothing (it restarts).
constexpr CommandDescriptor withoutReply(CommandDescriptor d)
{
    // The placeholder from the empty reply list stays in the first slot, and sideIsWellFormed
    // accepts it because it treats a negative count as 0. Wrapping a command other than ResetTavo
    // stops the compilation, since rowIsWellFormed allows -1 for that index alone.
    d.ReplyCount = -1;
    return d;
}

// A row's position is its CommandIndex, while its code is an independent number: row 0 has code
// 100 and row 1 has 500. The order must match TAVO_COMMAND_NAMES; each name is compared with its
// enumerator, so a missing or swapped row does not compile. Codes must be non-zero and unique. To
// add a command, put it at the same place in both lists and raise the 94 in the static_assert of
// command_table.cpp.
inline constexpr CommandDescriptor Table[Cmd_Count + 1] = {
    row("CloseLink", 100, {}, {}),                                                    // 0
    row("TestConnection", 500, {Variable(0, "TestData")}, {Variable(0, "TestData")}), // 1
    row("EnDisableKill", 122, {U8(0, "Flag")}, {}),                                   // 2
    row("RequestMaster", 129, {}, {U32(0, "Status")}),                                // 3
    row("ReleaseMaster", 130, {}, {U32(0, "Status")}),                                // 4
    row("KillOther", 121, {U8(0, "ID")}, {U8(0, "Status")}),                          // 5
    row("GetConnectionInfo", 120, {},                                                 // 6
        {U8(0, "ID"), U16(1, "LocalPort"), U32(3, "LocalIP"), U16(7, "RemotePort"),
         U32(9, "RemoteIP")}),
    row("GetCustomNetwork", 123, {}, // 7
        {U32(0, "IP"), U32(4, "Netmask"), U32(8, "Gateway"), U8(12, "DHCPFlag")}),
    row("SetCustomNetwork", 124, // 8
        {U32(0, "IP"), U32(4, "Netmask"), U32(8, "Gateway"), U8(12, "DHCPFlag")},
        {U8(0, "Status")}),
    row("GetHostname", 125, {}, {Variable(0, "Hostname")}),                 // 9
    row("SetHostname", 126, {Bytes(0, 32, "Hostname")}, {U8(0, "Status")}), // 10
    row("RestoreDefHostname", 127, {}, {U8(0, "Status")}),                  // 11
    row("SetDHCPTimeout", 128, {U8(0, "Timeout")}, {U8(0, "Status")}),      // 12
    row("GetBootMode", 1024, {}, {U8(0, "BootMode")}),                      // 13
    row("GetVersion", 1025, {U8(0, "Mode")},                                // 14
        {U32(0, "Firmware"), U32(4, "Reserved"), U32(8, "Reserved"), U32(12, "Reserved")}),
    row("GetSerialNumber", 1026, {}, {Variable(0, "Serials")}),                        // 15
    row("GetMACAddress", 1027, {}, {Bytes(0, 6, "MACAddress")}),                       // 16
    row("GetUpdateError", 1032, {}, {U8(0, "State")}),                                 // 17
    row("EnDisableSoftRT", 928, {U8(0, "Active")}, {U8(0, "Status")}),                 // 18
    row("SetDestIPforSoftRT", 929, {U32(0, "IP"), U16(4, "Port")}, {U8(0, "Status")}), // 19
    row("EnDisTimerTrig", 944, {U8(0, "Mode")}, {U8(0, "Status")}),                    // 20
    row("SoftwareTrigger", 949, {U8(0, "Source")}, {U8(0, "Status")}),                 // 21
    row("GetTriggerTicks", 952, {}, {U8(0, "Ticks")}),                                 // 22
    row("SetTriggerPeriod", 945, {U32(0, "Period")}, {U8(0, "Status")}),               // 23
    row("EnDisExtTrig", 946, {U8(0, "Channel")}, {U8(0, "Status")}),                   // 24
    row("ResetTriggerCount", 947, {U8(0, "Reserved")}, {}),                            // 25
    row("EnDisTrigOut", 950, {U8(0, "Channel")}, {U8(0, "Status")}),  // 26, not sent by the library
    row("EnDisTrigTerm", 951, {U8(0, "Channel")}, {U8(0, "Status")}), // 27, not sent by the library
    row("TriggerInputConf", 953, {U8(0, "Channel"), U8(1, "Mode"), U8(2, "Term")}, // 28
        {U32(0, "Status")}),
    row("TriggerOutputConf", 954, {U8(0, "Channel"), U8(1, "Mode"), U8(2, "Enable")}, // 29
        {U32(0, "Status")}),
    row("ReadExtInputLevel", 955, {U8(0, "Reserved")}, // 30
        {U8(0, "Mode"), U8(1, "Level"), U8(2, "Term"), U8(3, "Reserved")}),
    row("ReadExtOutputLevel", 956, {U8(0, "Reserved")}, // 31
        {U8(0, "Mode"), U8(1, "Level"), U8(2, "Term"), U8(3, "Reserved")}),
    row("WriteExtOutputLevel", 957, {U8(0, "Channel"), U8(1, "Level")}, {U8(0, "Status")}), // 32
    row("EnDisTimestamp", 960, {U8(0, "Channel"), U8(1, "Mode")}, {U32(0, "Status")}),      // 33
    row("GetTimestampTicks", 963, {}, {U8(0, "Ticks")}),                                    // 34
    row("SetTimestampPeriod", 961, {U32(0, "Time")}, {U8(0, "Status")}),                    // 35
    row("ResetTimestCount", 962, {}, {}),                                                   // 36
    row("ClrIncrEncErrors", 993, {U8(0, "Channel"), U8(1, "Mask")}, {U32(0, "Status")}),    // 37
    row("ClrVenorEncErrors", 994, {U8(0, "Channel"), U8(1, "Mask")}, {U32(0, "Status")}),   // 38
    row("ClrRefLatchStatus", 995, {U8(0, "Channel"), U8(1, "Mask")}, {U32(0, "Status")}),   // 39
    row("ClrAmplitudeError", 977, {U8(0, "Channel")}, // 40, not sent by the library
        {U8(0, "Errors")}),
    row("ClrNoiseError", 979, {U8(0, "Channel")}, {U8(0, "Status")}), // 41, not sent by the library
    row("ClrTriggerError", 948, {U8(0, "Error")}, {}),                // 42, not sent by the library
    row("ClrEncSupplyError", 984, {U8(0, "Channel")},                 // 43, not sent by the library
        {U8(0, "Status")}),
    row("ClrRefPosLatched", 980, {U8(0, "Channel")}, // 44, not sent by the library
        {U8(0, "Status")}),
    row("ClrDCRefPosValid", 989, {U8(0, "Channel")}, // 45, not sent by the library
        {U8(0, "Status")}),
    row("ClrDCRefPosError", 990, {U8(0, "Channel")}, // 46, not sent by the library
        {U8(0, "Status")}),
    row("InputConfig", 1008, // 47
        {U8(0, "Channel"), U24(1, "Flags"), U32(4, "Channel"), U16(8, "Channel"),
         U32(10, "Channel")},
        {U32(0, "Status")}),
    row("EnableRefPosLatch", 981, {U8(0, "Ref_1"), U8(1, "Ref_2")}, {U8(0, "Status")}), // 48
    row("DisableRefPosLatch", 991, {U8(0, "Channel")}, {U8(0, "Status")}),              // 49
    row("GetRefPosLatchStat", 992, {}, {U8(0, "Status")}),                              // 50
    row("EnDisEncSupply", 978, {U8(0, "Channel")}, // 51, not sent by the library
        {U8(0, "Active")}),
    row("SetEncSupply", 996, {U8(0, "Channel"), U8(1, "Supply")}, {U32(0, "Status")}), // 52
    row("GetEncSupplyStatus", 997, {}, {U8(0, "Active"), U8(1, "Error")}),             // 53
    row("ClrPosCounter", 982, {U8(0, "Channel")}, {U8(0, "Active")}),                  // 54
    row("EnDisCompensation", 983,
        {U8(0, "Channel"), U8(1, "Compensation")}, // 55, not sent by the library
        {U32(0, "Status")}),
    row("SetEncInputBandw", 987,
        {U8(0, "Channel"), U8(1, "Bandwith")}, // 56, not sent by the library
        {U32(0, "Status")}),
    row("EnDisIncrInpTerm", 988, {U8(0, "Mode")}, {U8(0, "Status")}), // 57
    row("GetEncChannelData", 985, {U8(0, "Channel")},                 // 58
        {U8(0, "Status"), U16(0, "TriggerCounter"), U16(2, "Status"), Pos48(4, "Position"),
         U32(10, "Timestamp"), Pos48(14, "ReferencePosition1"), Pos48(20, "ReferencePosition2"),
         Pos48(26, "DistanceCodedReferencePosition"), U16(32, "AnalogueEncoderSignalA"),
         U16(34, "AnalogueEncoderSignalB")}),
    row("GetPosition", 1281, {U8(0, "Channel")}, // 59
        {U32(0, "Status"), U16(0, "StatusWord"), Pos48(2, "Position")}),
    row("VenorModeCmd", 1282, {U8(0, "Channel"), U8(1, "Cmd"), U8(2, "Addr"), U16(3, "Data")}, // 60
        {U32(0, "Status"), U32(0, "Data_Low"), U32(4, "Data_High"), U16(0, "Status"),
         Pos48(2, "Position"), U16(8, "AdditionalInfo1Status"), U16(10, "AdditionalInfo1"),
         U16(12, "AdditionalInfo2Status"), U16(14, "AdditionalInfo2")}),
    row("GetIncrAndAbsPos", 1283, {U8(0, "Channel")}, // 61
        {U32(0, "Status"), U16(0, "StatusAbs"), Pos48(2, "PositionAbs"), U16(8, "StatusIncr"),
         Pos48(10, "PositionIncr")}),
    withoutReply(row("ResetTavo", 1, {U8(0, "Key")}, {})),       // 62
    row("IdentifyTavo", 2, {U8(0, "Mode")}, {U8(0, "Status")}),  // 63
    row("GetInterfaceVersion", 1033, {}, {U32(0, "Version")}),   // 64
    row("TavoModeCmd", 1537, {U8(0, "cmd")}, {U8(0, "Status")}), // 65
    row("TavoKeyCmd", 1538, {U8(0, "key")}, {U8(0, "Status")}),  // 66
    row("GetExtInputs", 1545, {}, {Bytes(0, 16, "level")}),      // 67
    row("GetExtOutputs", 1546, {}, {Bytes(0, 16, "level")}),     // 68
    row("GetError", 1541, {}, {Variable(0, "message")}),         // 69
    row("GetNumberAxis", 1547, {}, {U32(0, "axis")}),            // 70
    row("GetRefMode", 1549, {}, {U8(0, "active")}),              // 71
    row("GetAxisInfo", 1548, {U8(0, "Channel")},                 // 72
        {U8(0, "type_interface"), U8(1, "type_encoder"), U8(2, "kind_refmarks")}),
    row("GetStatusBar", 1543, {}, {Bytes(0, 16, "level")}),                    // 73
    row("GetStatusIndicator", 1544, {}, {Bytes(0, 16, "level")}),              // 74
    row("SetMeasMode", 1550, {U8(0, "measmode")}, {U8(0, "Status")}),          // 75
    row("SetDatum", 1551, {U8(0, "datumsetting")}, {U8(0, "Status")}),         // 76
    row("SetLinearUnits", 1552, {U8(0, "linear")}, {U8(0, "Status")}),         // 77
    row("SetAngularUnits", 1553, {U8(0, "angular")}, {U8(0, "Status")}),       // 78
    row("SetMeasDisplay", 1554, {U8(0, "meas_displ")}, {U8(0, "Status")}),     // 79
    row("SetDisplayMode", 1555, {U8(0, "displ_mode")}, {U8(0, "Status")}),     // 80
    row("GetDisplayMode", 1556, {}, {U8(0, "displ_mode")}),                    // 81
    row("GetTemperature", 1540, {}, {U16(0, "Status"), Pos48(2, "Position")}), // 82
    row("SetCompensation", 1539, {U8(0, "mode")}, {U8(0, "Status")}),          // 83
    row("GetDisplayedPosition", 1563, {}, {Bytes(0, 24, "displ_pos")}),        // 84
    row("GetPositionInfo", 1542, {},                                           // 85
        {U16(0, "StatusWord"), Pos48(2, "Position"), Bytes(8, 24, "add_info")}),
    row("Get_SPC_Value", 1561, {}, {Variable(0, "SPC_Values")}),                              // 86
    row("Get_MeasSerie_Value", 1562, {U8(0, "Channel")}, {Variable(0, "MeasSeries_Values")}), // 87
    row("Get_ParameterList", 1557, {}, {Variable(0, "ParameterList")}),                       // 88
    row("Get_ErrorCompTable", 1559, {U8(0, "Channel")}, {Variable(0, "CompTable")}),          // 89
    row("Set_ParameterList", 1558,                                                            // 90
        {U8(0, "ActualPackage"), U8(1, "NumberPackage"), Variable(2, "ParameterList")},
        {U8(0, "Status")}),
    row("Set_ErrorCompTable", 1560, // 91
        {U8(0, "ActualPackage"), U8(1, "NumberPackage"), Variable(2, "CompTable")},
        {U8(0, "Status")}),
    row("GetTimerTriggerPeriod", 1564, {}, {U32(0, "Period")}), // 92
    row("Get_LCD_Data", 1565, {}, {Variable(0, "LCD_Data")}),   // 93
    {},                                                         // closing record
};

} // namespace command_rows

// 94 commands and the closing record {nullptr, 0, 0, ..., 0, ...}.
inline constexpr const CommandDescriptor (&Commands)[Cmd_Count + 1] = command_rows::Table;
