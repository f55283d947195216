// Command codes that the device serves, named as the device names them.
// Commands that exist on the device but are not served by the emulator
// (EnDisTrigOut, EnDisTrigTerm, ClrAmplitudeError, ClrNoiseError,
// ClrTriggerError, ClrEncSupplyError, ClrRefPosLatched, ClrDCRefPosValid,
// ClrDCRefPosError, EnDisEncSupply, EnDisCompensation, SetEncInputBandw) and
// unknown codes are answered with the error frame 0xC0000000.
#pragma once

#include <cstdint>

namespace tavosim::cmd {

// These numbers travel in the Code word of the frame header, so changing one breaks clients. A
// reply sets bit 31: IdentifyTavo, 2, is answered as 0x80000002. Codes must therefore leave bit 31
// clear.
inline constexpr uint32_t ResetTavo = 1, IdentifyTavo = 2;
inline constexpr uint32_t CloseLink = 100, TestConnection = 500;
inline constexpr uint32_t GetConnectionInfo = 120, KillOther = 121, EnDisableKill = 122;
// DeviceModel keeps network settings and the hostname in StoredSettings, which survive a reset,
// unlike the runtime state.
inline constexpr uint32_t GetCustomNetwork = 123, SetCustomNetwork = 124, GetHostname = 125,
                          SetHostname = 126, RestoreDefHostname = 127, SetDHCPTimeout = 128;
// DeviceState holds a single optional client index for the master, so at most one client has the
// role at a time.
inline constexpr uint32_t RequestMaster = 129, ReleaseMaster = 130;
inline constexpr uint32_t EnDisableSoftRT = 928, SetDestIPforSoftRT = 929;
// The numbers are not contiguous: 948, 950 and 951 have no name here, so a code can't be worked
// out by counting along the list.
inline constexpr uint32_t EnDisTimerTrig = 944, SetTriggerPeriod = 945, EnDisExtTrig = 946,
                          ResetTriggerCount = 947, SoftwareTrigger = 949, GetTriggerTicks = 952;
inline constexpr uint32_t TriggerInputConf = 953, TriggerOutputConf = 954, ReadExtInputLevel = 955,
                          ReadExtOutputLevel = 956, WriteExtOutputLevel = 957;
inline constexpr uint32_t EnDisTimestamp = 960, SetTimestampPeriod = 961, ResetTimestCount = 962,
                          GetTimestampTicks = 963;
// Enabling and disabling the reference latch are separate codes, 981 and 991, and not neighbours.
inline constexpr uint32_t EnableRefPosLatch = 981, ClrPosCounter = 982, GetEncChannelData = 985,
                          EnDisIncrInpTerm = 988, DisableRefPosLatch = 991,
                          GetRefPosLatchStat = 992, ClrIncrEncErrors = 993, ClrVenorEncErrors = 994,
                          ClrRefLatchStatus = 995, SetEncSupply = 996, GetEncSupplyStatus = 997,
                          InputConfig = 1008;
inline constexpr uint32_t GetBootMode = 1024, GetVersion = 1025, GetSerialNumber = 1026,
                          GetMACAddress = 1027, GetUpdateError = 1032, GetInterfaceVersion = 1033;
inline constexpr uint32_t GetPosition = 1281, VenorModeCmd = 1282, GetIncrAndAbsPos = 1283;
// From here to Get_LCD_Data the codes run from 1537 to 1565 without a gap, so a new one can't be
// put in between.
inline constexpr uint32_t TavoModeCmd = 1537, TavoKeyCmd = 1538, SetCompensation = 1539,
                          GetTemperature = 1540, GetError = 1541, GetPositionInfo = 1542,
                          GetStatusBar = 1543, GetStatusIndicator = 1544, GetExtInputs = 1545,
                          GetExtOutputs = 1546, GetNumberAxis = 1547, GetAxisInfo = 1548,
                          GetRefMode = 1549, SetMeasMode = 1550, SetDatum = 1551,
                          SetLinearUnits = 1552, SetAngularUnits = 1553, SetMeasDisplay = 1554,
                          SetDisplayMode = 1555, GetDisplayMode = 1556;
inline constexpr uint32_t Get_ParameterList = 1557, Set_ParameterList = 1558,
                          Get_ErrorCompTable = 1559, Set_ErrorCompTable = 1560,
                          Get_SPC_Value = 1561, Get_MeasSerie_Value = 1562;
// 1565 is 0x61D, so the LCD record comes back under 0x8000061D.
inline constexpr uint32_t GetDisplayedPosition = 1563, GetTimerTriggerPeriod = 1564,
                          Get_LCD_Data = 1565;

} // namespace tavosim::cmd
