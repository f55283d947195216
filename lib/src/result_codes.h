// The library's result codes: the one list from which the error table is
// built. Each entry is X(name without the Tavo_ prefix, code, message); the
// order is the order of the codes. A build step checks that tavolink.h
// defines exactly these names with exactly these values.
//
// Callers show these texts and tools match them, so they stay exactly as
// they are, spelling included.
#pragma once

// clang-format off
#define TAVO_RESULT_CODES(X) \
    X(InvChannel, 0x60000002u, "invalid channel") \
    X(NotInitialized, 0x60000003u, "not initialised") \
    X(AccNotAllowed, 0x60000004u, "access not allowed(e.g. Soft Realtime Mode enabled, Venor master already in use, ...)") \
    X(FuncNotSupp, 0x6000000au, "function not supported") \
    X(ParamInvalid, 0x6000000cu, "parameter not valid") \
    X(TimerTrgEn, 0x80000003u, "Timer Trigger is enabled") \
    X(ExtTrgEn, 0x80000004u, "External Trigger is enabled") \
    X(NoCustNetwork, 0x90000004u, "no custom network parameter available") \
    X(HostnameTooLong, 0x90000008u, "hostname is to long/short") \
    X(HostnameInvalid, 0x90000009u, "hostname invalid") \
    X(CantSaveHostn, 0x9000000au, "can not save hostname") \
    X(CantRdHostname, 0x9000000cu, "can not read hostname") \
    X(DestIPUnreach, 0x90000042u, "destination IP for Soft Realtime Mode unreachable") \
    X(SoftRTEn, 0x90000044u, "Soft Realtime Mode already enabled") \
    X(CantTermConn, 0x90000051u, "can not terminate connection") \
    X(CantTermSelf, 0x90000052u, "can not terminate myself") \
    X(BroadcastInv, 0x90000062u, "use of broadcast address is not allowed") \
    X(PortNoInv, 0x90000063u, "invalid port number") \
    X(CantInitWinSock, 0xa0000001u, "WSAStartup() call failed on WIN32") \
    X(HostNotFound, 0xa0000002u, "gethostbyname() could not resolve hostname") \
    X(CantOpenSocket, 0xa0000003u, "the socket could not be created") \
    X(CantConnect, 0xa0000004u, "could not connect the socket to the device") \
    X(SendError, 0xa0000005u, "Error ocurred while sending data to the device") \
    X(ReceiveError, 0xa0000006u, "Error ocurred while receiving data from the device") \
    X(OutOfMemory, 0xa0000007u, "Required memory could not be allocated") \
    X(IllegalParameter, 0xa0000008u, "The parameter is invalid for this command") \
    X(InvalidResponse, 0xa0000009u, "The command response of the device is invalid") \
    X(InvalidHandle, 0xa000000au, "The handle passed to any Tavo* function is invalid") \
    X(ConnReset, 0xa000000bu, "The connection was reset by the peer") \
    X(ConnTimeout, 0xa000000cu, "The network request has timed out") \
    X(BufferTooSmall, 0xa000000du, "The destination memory size is too small") \
    X(CantStartThread, 0xa000000eu, "Cannot start the soft realtime thread") \
    X(ElementSizeInv, 0xa000000fu, "FIFO element size mismatch") \
    X(FIFOEmpty, 0xa0000010u, "The FIFO is empty, cannot retrieve element") \
    X(FieldNotAvail, 0xa0000011u, "The data field requested is not available for the current connection") \
    X(IFVersionInv, 0xa0000012u, "Invalid interface version") \
    X(FIFOOverflow, 0xa0000013u, "The FIFO had an overflow, some data packets are lost") \
    X(PortDirInv, 0xa0000014u, "The I/O port has the wrong direction for this operation") \
    X(CantPreset, 0xb0000001u, "can not preset the counter") \
    X(CantLockKeypad, 0xb0000002u, "can not lock keypad") \
    X(CantReleaseKeypad, 0xb0000003u, "can not release keypad") \
    X(CantStartMeasurement, 0xb0000004u, "can not start series of measurement or SPC") \
    X(CantStoppMeasurement, 0xb0000005u, "can not stopp series of measurement or SPC") \
    X(CantChangeREFstatus, 0xb0000006u, "can not change Reference status") \
    X(KeyError, 0xb0000007u, "not allowed key or key commands too fast") \
    X(NoErrorMessage, 0xb0000008u, "no error message available") \
    X(CantChangeMod, 0xb0000009u, "can not change to requested mode") \
    X(TmpCmpEn, 0xb000000au, "Temp. compensation is enabled") \
    X(NoData, 0xb000000bu, "no data available") \
    X(InvParamList, 0xb000000cu, "invalid parameter list") \
    X(InvCmpTable, 0xb000000du, "invalid compensation table")
// clang-format on
