// Error table, error lookup and driver identification.
#include "errors.h"

#include "tavolink.h"

#include <cstring>

// Callers show these texts and tools match them, so they stay exactly as
// they are, spelling included.
const TavoErrorRecord Tavo_Errors[] = {
    {Tavo_InvChannel, "Tavo_InvChannel", "invalid channel"},
    {Tavo_NotInitialized, "Tavo_NotInitialized", "not initialised"},
    {Tavo_AccNotAllowed, "Tavo_AccNotAllowed",
     "access not allowed(e.g. Soft Realtime Mode enabled, Venor master already in use, ...)"},
    {Tavo_FuncNotSupp, "Tavo_FuncNotSupp", "function not supported"},
    {Tavo_ParamInvalid, "Tavo_ParamInvalid", "parameter not valid"},
    {Tavo_TimerTrgEn, "Tavo_TimerTrgEn", "Timer Trigger is enabled"},
    {Tavo_ExtTrgEn, "Tavo_ExtTrgEn", "External Trigger is enabled"},
    {Tavo_NoCustNetwork, "Tavo_NoCustNetwork", "no custom network parameter available"},
    {Tavo_HostnameTooLong, "Tavo_HostnameTooLong", "hostname is to long/short"},
    {Tavo_HostnameInvalid, "Tavo_HostnameInvalid", "hostname invalid"},
    {Tavo_CantSaveHostn, "Tavo_CantSaveHostn", "can not save hostname"},
    {Tavo_CantRdHostname, "Tavo_CantRdHostname", "can not read hostname"},
    {Tavo_DestIPUnreach, "Tavo_DestIPUnreach", "destination IP for Soft Realtime Mode unreachable"},
    {Tavo_SoftRTEn, "Tavo_SoftRTEn", "Soft Realtime Mode already enabled"},
    {Tavo_CantTermConn, "Tavo_CantTermConn", "can not terminate connection"},
    {Tavo_CantTermSelf, "Tavo_CantTermSelf", "can not terminate myself"},
    {Tavo_BroadcastInv, "Tavo_BroadcastInv", "use of broadcast address is not allowed"},
    {Tavo_PortNoInv, "Tavo_PortNoInv", "invalid port number"},
    {Tavo_CantInitWinSock, "Tavo_CantInitWinSock", "WSAStartup() call failed on WIN32"},
    {Tavo_HostNotFound, "Tavo_HostNotFound", "gethostbyname() could not resolve hostname"},
    {Tavo_CantOpenSocket, "Tavo_CantOpenSocket", "the socket could not be created"},
    {Tavo_CantConnect, "Tavo_CantConnect", "could not connect the socket to the device"},
    {Tavo_SendError, "Tavo_SendError", "Error ocurred while sending data to the device"},
    {Tavo_ReceiveError, "Tavo_ReceiveError", "Error ocurred while receiving data from the device"},
    {Tavo_OutOfMemory, "Tavo_OutOfMemory", "Required memory could not be allocated"},
    {Tavo_IllegalParameter, "Tavo_IllegalParameter", "The parameter is invalid for this command"},
    {Tavo_InvalidResponse, "Tavo_InvalidResponse", "The command response of the device is invalid"},
    {Tavo_InvalidHandle, "Tavo_InvalidHandle", "The handle passed to any Tavo* function is invalid"},
    {Tavo_ConnReset, "Tavo_ConnReset", "The connection was reset by the peer"},
    {Tavo_ConnTimeout, "Tavo_ConnTimeout", "The network request has timed out"},
    {Tavo_BufferTooSmall, "Tavo_BufferTooSmall", "The destination memory size is too small"},
    {Tavo_CantStartThread, "Tavo_CantStartThread", "Cannot start the soft realtime thread"},
    {Tavo_ElementSizeInv, "Tavo_ElementSizeInv", "FIFO element size mismatch"},
    {Tavo_FIFOEmpty, "Tavo_FIFOEmpty", "The FIFO is empty, cannot retrieve element"},
    {Tavo_FieldNotAvail, "Tavo_FieldNotAvail",
     "The data field requested is not available for the current connection"},
    {Tavo_IFVersionInv, "Tavo_IFVersionInv", "Invalid interface version"},
    {Tavo_FIFOOverflow, "Tavo_FIFOOverflow", "The FIFO had an overflow, some data packets are lost"},
    {Tavo_PortDirInv, "Tavo_PortDirInv", "The I/O port has the wrong direction for this operation"},
    {Tavo_CantPreset, "Tavo_CantPreset", "can not preset the counter"},
    {Tavo_CantLockKeypad, "Tavo_CantLockKeypad", "can not lock keypad"},
    {Tavo_CantReleaseKeypad, "Tavo_CantReleaseKeypad", "can not release keypad"},
    {Tavo_CantStartMeasurement, "Tavo_CantStartMeasurement", "can not start series of measurement or SPC"},
    {Tavo_CantStoppMeasurement, "Tavo_CantStoppMeasurement", "can not stopp series of measurement or SPC"},
    {Tavo_CantChangeREFstatus, "Tavo_CantChangeREFstatus", "can not change Reference status"},
    {Tavo_KeyError, "Tavo_KeyError", "not allowed key or key commands too fast"},
    {Tavo_NoErrorMessage, "Tavo_NoErrorMessage", "no error message available"},
    {Tavo_CantChangeMod, "Tavo_CantChangeMod", "can not change to requested mode"},
    {Tavo_TmpCmpEn, "Tavo_TmpCmpEn", "Temp. compensation is enabled"},
    {Tavo_NoData, "Tavo_NoData", "no data available"},
    {Tavo_InvParamList, "Tavo_InvParamList", "invalid parameter list"},
    {Tavo_InvCmpTable, "Tavo_InvCmpTable", "invalid compensation table"},
    {0, nullptr, nullptr},
};

namespace {

const char kDriverID[] = "58216930";

// The record of a code; the walk ends at the closing record, which has no
// name, so 0 and unknown codes both give nullptr.
const TavoErrorRecord *findError(uint32_t code)
{
    for (const TavoErrorRecord *record = Tavo_Errors; record->Name != nullptr; ++record) {
        if (record->Code == code)
            return record;
    }
    return nullptr;
}

// Copies text into a caller's buffer of size bytes: cut to size - 1
// characters, the rest of the buffer zero-filled. A null buffer or a size
// of 0 or less is left alone, so nothing is ever written outside the buffer.
void copyCut(char *buffer, int32_t size, const char *text)
{
    if (buffer == nullptr || size <= 0)
        return;
    std::size_t capacity = static_cast<std::size_t>(size);
    std::size_t length = std::strlen(text);
    if (length > capacity - 1)
        length = capacity - 1;
    std::memcpy(buffer, text, length);
    std::memset(buffer + length, 0, capacity - length);
}

} // namespace

const char *Tavo_ErrorName(uint32_t code)
{
    const TavoErrorRecord *record = findError(code);
    return record != nullptr ? record->Name : nullptr;
}

extern "C" TAVO_API uint32_t TavoGetErrorInfo(uint32_t code, char *name, int32_t nameSize,
                                              char *message, int32_t messageSize)
{
    const TavoErrorRecord *record = findError(code);
    if (record == nullptr)
        return Tavo_IllegalParameter;
    copyCut(name, nameSize, record->Name);
    copyCut(message, messageSize, record->Message);
    return 0;
}

extern "C" TAVO_API uint32_t TavoGetDriverID(char *buffer, uint32_t size)
{
    if (size < sizeof kDriverID)
        return Tavo_BufferTooSmall;
    if (buffer == nullptr)
        return Tavo_IllegalParameter;
    std::memcpy(buffer, kDriverID, sizeof kDriverID);
    std::memset(buffer + sizeof kDriverID, 0, size - sizeof kDriverID);
    return 0;
}

extern "C" TAVO_API uint32_t TavoGetDriverVersion(int32_t *version)
{
    if (version == nullptr)
        return Tavo_IllegalParameter;
    *version = 1;
    return 0;
}
