/* Calls every exported function once with arguments of the declared types.
 * It is compiled as strict C99 and never run: it proves that a C program
 * sees all 128 declarations, the result codes, ConnectionEntry and the
 * callback type. */
#include "tavolink.h"

#include <stddef.h>

/* External linkage keeps compilers from reporting the function as unused; the prototype serves
   builds that warn about a global function defined without one. */
uint32_t tavo_call_every_function(void);

/* Has to match TavoDataCallback exactly, as C asks for a diagnostic when an incompatible function
   pointer is passed. The casts to void mark the parameters as used, since C99 does not let a
   definition leave them unnamed. */
static void on_data(int32_t handle, int32_t entries, void *context)
{
    (void)handle;
    (void)entries;
    (void)context;
}

/* Pointer arguments are the strict part of the check. C converts integers of different widths
   silently, but a pointer to the wrong integer type needs a diagnostic, so locals passed by
   address must have the declared type. The results go into r, so a function that returned void or
   a pointer would not compile cleanly either. */
uint32_t tavo_call_every_function(void)
{
    char text[150];
    char name[50];
    uint8_t bytes[1600];
    uint8_t echo[1600];
    uint8_t mac[6];
    uint8_t levels[16];
    uint8_t displayed[24];
    uint8_t info[24];
    /* The 10 is the entry count passed to both FIFO reads: ten entries of 56 bytes make 560. A
       larger count there needs a larger array. */
    uint8_t entries[10 * 56];
    ConnectionEntry connections[8];
    int32_t handle = 0;
    int32_t axes[3];
    int32_t inputs[4];
    int32_t outputs[4];
    uint32_t axesMade = 0, inputsMade = 0, outputsMade = 0;
    uint32_t address = 0, ip = 0, netmask = 0, gateway = 0, word = 0, high = 0, low = 0;
    int32_t value = 0, second = 0, third = 0, length = 0;
    uint16_t status16 = 0, statusIncr = 0, memory = 0, signalA = 0, signalB = 0;
    uint16_t info1[2], info2[2];
    /* Separate from status16 because TavoGetTemperature and TavoGetPositionInfo take a signed
       status: int16_t * and uint16_t * are not compatible in C. */
    int16_t signedStatus = 0;
    int64_t position = 0, positionIncr = 0, ref1 = 0, ref2 = 0, distanceCoded = 0;
    uint32_t timestamp = 0, triggerCounter = 0, count = 0;
    /* Has to be void * itself: its address is a void **, which C does not convert to another
       pointer-to-pointer type without a cast, as it would a plain void *. */
    void *field = NULL;
    double units = 0.0;
    uint32_t r = 0;

    /* One statement per function from here on, 128 in all; a new declaration in the header needs
       one more. Lengths are cast to int32_t where the parameter is signed, as here and in
       TavoOpen. */
    r |= TavoGetErrorInfo(Tavo_ConnTimeout, name, (int32_t)sizeof name, text, (int32_t)sizeof text);
    r |= TavoGetHostIP("192.168.1.20", &address);
    r |= TavoOpen(address, &handle, 0, text, (int32_t)sizeof text);
    r |= TavoClose(handle);
    r |= TavoSetTimeout(handle, 2000);
    r |= TavoTestConnection(handle, bytes, echo, 16, &length);
    r |= TavoGetConnectionStatus(handle, &value);
    r |= TavoGetAxis(handle, axes, 3, &axesMade);
    r |= TavoGetIO(handle, inputs, 4, &inputsMade, outputs, 4, &outputsMade);
    r |= TavoSelectMode(handle, 1);
    /* The bytes run from the top of the word down: 0xc0, 0xa8, 0x01, 0x14 are 192, 168, 1, 20, the
       same address as the text given to TavoGetHostIP. The mask has its upper 24 bits set. */
    r |= TavoSetNetwork(handle, 0xc0a80114u, 0xffffff00u, 0xc0a80101u, 0, 10);
    r |= TavoGetNetwork(handle, &ip, &netmask, &gateway, &value);
    r |= TavoSetHostname(handle, "tavo1");
    r |= TavoGetHostname(handle, text, sizeof text);
    r |= TavoGetSerialNumber(handle, text, sizeof text);
    r |= TavoGetIdentNumber(handle, text, sizeof text);
    r |= TavoGetVersion(handle, text, (int32_t)sizeof text);
    r |= TavoGetInterfaceVersion(handle, &word);
    r |= TavoGetMAC(handle, mac);
    r |= TavoGetBootMode(handle, &value);
    r |= TavoUpdateState(handle, &value);
    r |= TavoGetNumberOfOpenConnections(handle, &count);
    r |= TavoConnectionInfo(handle, connections, 8, &count);
    r |= TavoTerminateConnection(handle, (int32_t)connections[0].id);
    r |= TavoGetTimestampTicks(handle, &word);
    r |= TavoSetTimestampPeriod(handle, 1000);
    r |= TavoResetTimestamp(handle);
    r |= TavoGetTimerTriggerTicks(handle, &word);
    r |= TavoSetTimerTriggerPeriod(handle, 500);
    r |= TavoEnableTimerTrigger(handle, 1);
    r |= TavoResetTriggerCounter(handle);
    r |= TavoEnableIncrementalTermination(handle, 0);
    r |= TavoEnableExternalTrigger(handle, 0);
    r |= TavoSoftwareTrigger(handle, 1);
    r |= TavoReset(handle);
    r |= TavoIdentify(handle, 1);
    r |= TavoReadFIFODataRaw(handle, entries, 10, &count, 100);
    r |= TavoReadFIFOData(handle, entries, 10, &count, -1);
    r |= TavoSizeOfFIFOEntry(handle, &value);
    r |= TavoSizeOfFIFOEntryRaw(handle, &value);
    r |= TavoFIFOEntryCount(handle, &value);
    r |= TavoClearFIFO(handle);
    r |= TavoGetFIFOSize(handle, &word);
    r |= TavoSetFIFOSize(handle, 262144u);
    /* An int32_t * becomes the void * context without a cast, and on_data goes in uncast so that
       the compiler compares its type with the callback type. */
    r |= TavoSetDataCallback(handle, &handle, 1, 3, on_data);
    r |= TavoInitAxis(axes[0], 1, 0, 2, 0, 0, 1, 0, 0, 1, 0);
    r |= TavoClearCounter(axes[0]);
    r |= TavoGetPosition(axes[0], &status16, &position);
    r |= TavoGetDataFieldPtr(handle, entries, 2, 1001, &field, &value);
    r |= TavoGetDataFieldPtrRaw(handle, entries, 0, 1, &field, &value);
    r |= TavoGetUDPMaxBytes(handle, &value);
    r |= TavoGetEncoderData(axes[1], &status16, &position, &ref1, &ref2, &distanceCoded, &timestamp,
                            &triggerCounter, &signalA, &signalB);
    r |= TavoClearPowerSupplyError(axes[0]);
    r |= TavoClearLostTriggerError(axes[0]);
    r |= TavoClearEncoderErrors(axes[0]);
    r |= TavoClearVenorErrorMsg(axes[0]);
    r |= TavoClearRefLatched(axes[0]);
    r |= TavoClearRefStatus(axes[0]);
    r |= TavoStartRef(axes[0], 2);
    r |= TavoStopRef(axes[0]);
    r |= TavoGetRefActive(axes[0], &value);
    r |= TavoVenor21GetPosition(axes[2], &status16, &position);
    r |= TavoVenor21SelectMemRange(axes[2], 0x0e);
    r |= TavoVenor21WriteMem(axes[2], 0x10, 0x1234);
    r |= TavoVenor21ReadMem(axes[2], 0x10, &memory);
    r |= TavoVenor21ResetEncoder(axes[2]);
    r |= TavoVenor21ReadTestValue(axes[2], &high, &low);
    r |= TavoVenor21WriteTestCommand(axes[2], 3);
    r |= TavoVenor22GetPosition(axes[2], &status16, &position, info1, info2);
    r |= TavoVenor22SelectMemRange(axes[2], &status16, &position, info1, info2, 0x0e, 0x05);
    r |= TavoVenor22WriteMem(axes[2], &status16, &position, info1, info2, 0x10, 0xbeef);
    r |= TavoVenor22ReadMem(axes[2], &status16, &position, info1, info2, 0x10);
    r |= TavoVenor22ErrorReset(axes[2], &status16, &position, info1, info2);
    r |= TavoVenor22WriteTestCommand(axes[2], &status16, &position, info1, info2, 3);
    r |= TavoReadVenorIncrPos(axes[2], &status16, &position, &statusIncr, &positionIncr);
    r |= TavoSetPowerSupply(axes[0], 1);
    r |= TavoGetPowerSupplyStatus(axes[0], &value, &second);
    r |= TavoSetTimestamp(axes[0], 1);
    r |= TavoInitInput(inputs[0], 0, 1);
    r |= TavoInitOutput(outputs[2], 0, 1);
    r |= TavoReadIO(inputs[3], &value, &second);
    r |= TavoWriteIO(outputs[0], 1);
    r |= TavoGetInputConfig(inputs[1], &value, &second);
    r |= TavoGetOutputConfig(outputs[1], &value, &second);
    r |= TavoGetDriverID(text, sizeof text);
    r |= TavoGetDriverVersion(&value);
    r |= TavoOpenNoIFCheck(address, &handle, 5000, NULL, 0);
    r |= TavoIncrPosToDouble(position, &units);
    r |= TavoPresetCounter(handle);
    r |= TavoClearError(handle);
    r |= TavoLockKeypad(handle);
    r |= TavoReleaseKeypad(handle);
    r |= TavoStartMeasurement(handle);
    r |= TavoStopMeasurement(handle);
    /* This name and the next two, with an underscore, get handle, while TavoClearRefStatus,
       TavoStartRef and TavoStopRef above get an axis. Both are int32_t, so the compiler cannot
       notice a mix-up. */
    r |= TavoClear_RefStatus(handle);
    r |= TavoStart_Ref(handle);
    r |= TavoStop_Ref(handle);
    r |= TavoDelete_SPC_Values(handle);
    r |= TavoSetKey(handle, 14);
    r |= TavoReadInputs(handle, levels);
    r |= TavoReadOutputs(handle, levels);
    r |= TavoGetErrorMessage(handle, text, sizeof text);
    r |= TavoGetNumberOfConnectedAxis(handle, &count);
    r |= TavoGetRefMode(axes[1], &value);
    r |= TavoGetAxisInfo(axes[1], &value, &second, &third);
    r |= TavoReadStatusBar(handle, levels);
    r |= TavoReadStatusIndicator(handle, levels);
    r |= TavoSet_MeasMode(handle, 1);
    r |= TavoSet_Datum(handle, 0);
    r |= TavoSet_Linear_Units(handle, 0);
    r |= TavoSet_Angular_Units(handle, 1);
    r |= TavoSet_Meas_Display(handle, 0);
    r |= TavoSet_Display_Mode(handle, 2);
    r |= TavoGet_Display_Mode(handle, &value);
    r |= TavoGetTemperature(handle, &signedStatus, &position);
    r |= TavoEnable_TmpCompensation(handle, 1);
    r |= TavoGetDisplayedPosition(handle, displayed);
    r |= TavoGetPositionInfo(handle, &signedStatus, &position, info);
    /* The singular name gets handle, the plural TavoClearEncoderErrors above an axis. For the lost
       trigger calls it is the other way round. */
    r |= TavoClearEncoderError(handle);
    r |= TavoGet_SPC_Value(handle, bytes, (int32_t)sizeof bytes, &length);
    r |= TavoGet_MeasSerie_Value(axes[0], bytes, (int32_t)sizeof bytes, &length);
    r |= TavoGet_ParameterList(handle, bytes, (int32_t)sizeof bytes, &length);
    r |= TavoGet_ErrorCompTable(axes[0], bytes, (int32_t)sizeof bytes, &length);
    /* length is signed because the reads above take its address; here it goes in by value as an
       unsigned size, hence the cast. */
    r |= TavoSet_ParameterList(handle, bytes, (uint32_t)length);
    r |= TavoSet_ErrorCompTable(handle, bytes, (uint32_t)length);
    r |= TavoClearLostTriggerErrors(handle);
    r |= TavoGetTimerTriggerPeriod(handle, &word);
    r |= TavoGet_LCD_Data(handle, bytes, 100, &length);

    /* Reads units and field, which are otherwise only passed by address. As r is the OR of the
       results, it equals Tavo_InvalidHandle, 0xa000000a, only if they set exactly those bits
       together: bit 0 from one more code gives 0xa000000b and no match. */
    if (r == Tavo_InvalidHandle || units > 1.0 || field != NULL)
        r = Tavo_ParamInvalid;
    return r;
}
