// The device's command table: for each of the 94 commands its code and the
// type, position and size of every request and reply parameter. Command
// wrappers name a command by its CommandIndex and its parameters by their
// names in the row (command_params.h).
#pragma once

#include <cstdint>

// The fixed int32_t base lets a value go into ParamDescriptor::Type without a cast. The type fixes
// the wire width of numbers but not of byte strings, whose size comes from the row.
enum ParamType : int32_t {
    // Because this is 0, a zeroed slot looks like a byte string of size 0. usedSlotFits refuses
    // that size, so no used parameter can be mistaken for one, but code walking the slots must
    // stop at the count and not judge by the type.
    PT_Bytes = 0, // a byte string copied unchanged
    PT_U8 = 1,    // little-endian unsigned integers, held in a 32-bit word
    PT_U16 = 2,
    // Three bytes hold 0 to 16777215, so the top byte of the 32-bit word has no place on the wire.
    PT_U24 = 3,
    PT_U32 = 4,
    // The range is -2^47 to 2^47 - 1. The sign sits in bit 47, so widening to 64 bits has to copy
    // it upwards: the six bytes FF FF FF FF FF FF mean -1, not 281474976710655.
    PT_Pos48 = 5,  // signed 48-bit position count, held in 64 bits (low word first)
    // naturalSize has no case for this type and returns 0, so a slot that is counted as used
    // cannot carry it. It is valid only in the first slot of a side whose count is 0 or -1.
    PT_Unused = 6, // placeholder of an empty parameter list; never encoded
};

// The helpers in command_rows.h fill this by position, as {type, offset, size, name}. Offset and
// Size have the same type, so swapping these two members would still compile and exchange their
// meaning; keep the order or change the helpers with it.
struct ParamDescriptor {
    int32_t Type;     // ParamType
    // Ranges from 0 to 1587 for a used slot. Add 12 to get the place in the whole frame: a
    // position at payload offset 2 starts at frame byte 14.
    int32_t Offset;   // byte position in the frame payload (after the 12-byte header)
    // Numbers must have the natural size of their type and fixed byte strings a size above zero.
    // Test for -1 before using this in a sum, since offset 2 plus -1 would give an end of 1, ahead
    // of the field's start.
    int32_t Size;     // bytes on the wire; -1 = variable, the caller gives the length
    // Must be set in a used slot and is null in a zeroed one. Names need not be unique within a
    // list: the InputConfig request has four parameters called Channel, at offsets 0, 4, 8 and 10,
    // so there the name alone does not pick out one slot.
    const char *Name; // for people reading the table; the code never looks at it
};

// Several reply lists describe alternative layouts of one reply at
// overlapping offsets (a 4-byte Status, or the data); the wrapper picks by
// the reply's payload length. A command without parameters on one side has
// the placeholder {PT_Unused, 0, 0, "Unused"} in its first slot of that side.
struct CommandDescriptor {
    // Same text as the enumerator without its Cmd_ prefix, checked at compile time. It is null
    // only in the closing record, so a scan of the table can end there.
    const char *Name;
    // Not the table index: Cmd_GetTimerTriggerPeriod is 92 but its code is 1564. Zero is kept for
    // the closing record, and each row is compared with those before it so that no code occurs
    // twice.
    uint32_t Code;
    // Look at this before reading Request[0], which is filled even when there are no parameters.
    int32_t RequestCount; // 0..8
    // Used fields must not share bytes, because they are all written into the same frame. The
    // longest list is that of InputConfig, with 5 of the 8 slots.
    ParamDescriptor Request[8];
    // 0 and -1 both mean that there is nothing to decode, but with 0 an answer still arrives. A
    // loop up to the count treats them alike, so code that decides whether to wait for a reply has
    // to test the sign.
    int32_t ReplyCount; // 0..16; -1: the device sends no reply at all
    // Overlap is allowed here, unlike in Request. GetPosition lists a 4-byte Status at 0 and also
    // StatusWord at 0 with Position at 2: a 4-byte payload holds the first layout, while the
    // second needs 2 + 6 = 8 bytes. Reading a slot of the layout that did not arrive gives a
    // meaningless value.
    ParamDescriptor Reply[16];
};

// The commands in table order; each gives the enumerator Cmd_<name> with its
// row number, and Commands[Cmd_<name>].Name is "<name>".
#define TAVO_COMMAND_NAMES(X)                                                                      \
  X(CloseLink)             /* 0 */                                                                 \
  X(TestConnection)        /* 1 */                                                                 \
  X(EnDisableKill)         /* 2 */                                                                 \
  X(RequestMaster)         /* 3 */                                                                 \
  X(ReleaseMaster)         /* 4 */                                                                 \
  X(KillOther)             /* 5 */                                                                 \
  X(GetConnectionInfo)     /* 6 */                                                                 \
  X(GetCustomNetwork)      /* 7 */                                                                 \
  X(SetCustomNetwork)      /* 8 */                                                                 \
  X(GetHostname)           /* 9 */                                                                 \
  X(SetHostname)           /* 10 */                                                                \
  X(RestoreDefHostname)    /* 11 */                                                                \
  X(SetDHCPTimeout)        /* 12 */                                                                \
  X(GetBootMode)           /* 13 */                                                                \
  X(GetVersion)            /* 14 */                                                                \
  X(GetSerialNumber)       /* 15 */                                                                \
  X(GetMACAddress)         /* 16 */                                                                \
  X(GetUpdateError)        /* 17 */                                                                \
  X(EnDisableSoftRT)       /* 18 */                                                                \
  X(SetDestIPforSoftRT)    /* 19 */                                                                \
  X(EnDisTimerTrig)        /* 20 */                                                                \
  X(SoftwareTrigger)       /* 21 */                                                                \
  X(GetTriggerTicks)       /* 22 */                                                                \
  X(SetTriggerPeriod)      /* 23 */                                                                \
  X(EnDisExtTrig)          /* 24 */                                                                \
  X(ResetTriggerCount)     /* 25 */                                                                \
  X(EnDisTrigOut)          /* 26 */                                                                \
  X(EnDisTrigTerm)         /* 27 */                                                                \
  X(TriggerInputConf)      /* 28 */                                                                \
  X(TriggerOutputConf)     /* 29 */                                                                \
  X(ReadExtInputLevel)     /* 30 */                                                                \
  X(ReadExtOutputLevel)    /* 31 */                                                                \
  X(WriteExtOutputLevel)   /* 32 */                                                                \
  X(EnDisTimestamp)        /* 33 */                                                                \
  X(GetTimestampTicks)     /* 34 */                                                                \
  X(SetTimestampPeriod)    /* 35 */                                                                \
  X(ResetTimestCount)      /* 36 */                                                                \
  X(ClrIncrEncErrors)      /* 37 */                                                                \
  X(ClrVenorEncErrors)     /* 38 */                                                                \
  X(ClrRefLatchStatus)     /* 39 */                                                                \
  X(ClrAmplitudeError)     /* 40 */                                                                \
  X(ClrNoiseError)         /* 41 */                                                                \
  X(ClrTriggerError)       /* 42 */                                                                \
  X(ClrEncSupplyError)     /* 43 */                                                                \
  X(ClrRefPosLatched)      /* 44 */                                                                \
  X(ClrDCRefPosValid)      /* 45 */                                                                \
  X(ClrDCRefPosError)      /* 46 */                                                                \
  X(InputConfig)           /* 47 */                                                                \
  X(EnableRefPosLatch)     /* 48 */                                                                \
  X(DisableRefPosLatch)    /* 49 */                                                                \
  X(GetRefPosLatchStat)    /* 50 */                                                                \
  X(EnDisEncSupply)        /* 51 */                                                                \
  X(SetEncSupply)          /* 52 */                                                                \
  X(GetEncSupplyStatus)    /* 53 */                                                                \
  X(ClrPosCounter)         /* 54 */                                                                \
  X(EnDisCompensation)     /* 55 */                                                                \
  X(SetEncInputBandw)      /* 56 */                                                                \
  X(EnDisIncrInpTerm)      /* 57 */                                                                \
  X(GetEncChannelData)     /* 58 */                                                                \
  X(GetPosition)           /* 59 */                                                                \
  X(VenorModeCmd)          /* 60 */                                                                \
  X(GetIncrAndAbsPos)      /* 61 */                                                                \
  X(ResetTavo)             /* 62 */                                                                \
  X(IdentifyTavo)          /* 63 */                                                                \
  X(GetInterfaceVersion)   /* 64 */                                                                \
  X(TavoModeCmd)           /* 65 */                                                                \
  X(TavoKeyCmd)            /* 66 */                                                                \
  X(GetExtInputs)          /* 67 */                                                                \
  X(GetExtOutputs)         /* 68 */                                                                \
  X(GetError)              /* 69 */                                                                \
  X(GetNumberAxis)         /* 70 */                                                                \
  X(GetRefMode)            /* 71 */                                                                \
  X(GetAxisInfo)           /* 72 */                                                                \
  X(GetStatusBar)          /* 73 */                                                                \
  X(GetStatusIndicator)    /* 74 */                                                                \
  X(SetMeasMode)           /* 75 */                                                                \
  X(SetDatum)              /* 76 */                                                                \
  X(SetLinearUnits)        /* 77 */                                                                \
  X(SetAngularUnits)       /* 78 */                                                                \
  X(SetMeasDisplay)        /* 79 */                                                                \
  X(SetDisplayMode)        /* 80 */                                                                \
  X(GetDisplayMode)        /* 81 */                                                                \
  X(GetTemperature)        /* 82 */                                                                \
  X(SetCompensation)       /* 83 */                                                                \
  X(GetDisplayedPosition)  /* 84 */                                                                \
  X(GetPositionInfo)       /* 85 */                                                                \
  X(Get_SPC_Value)         /* 86 */                                                                \
  X(Get_MeasSerie_Value)   /* 87 */                                                                \
  X(Get_ParameterList)     /* 88 */                                                                \
  X(Get_ErrorCompTable)    /* 89 */                                                                \
  X(Set_ParameterList)     /* 90 */                                                                \
  X(Set_ErrorCompTable)    /* 91 */                                                                \
  X(GetTimerTriggerPeriod) /* 92 */                                                                \
  X(Get_LCD_Data)          /* 93 */

// Has to stand before the include of command_rows.h, whose table takes its length from Cmd_Count.
// The enumerators count up from 0 without gaps, so Cmd_Count equals the number of names and is
// also the index of the closing record.
enum CommandIndex : int32_t {
// The comma belongs to the macro, so Cmd_Count can follow the last name directly.
// command_table.cpp expands the same list into strings, which is why an enumerator and the text it
// is checked against cannot drift apart.
#define TAVO_COMMAND_ENUMERATOR(name) Cmd_##name,
    // A name inserted in the middle moves every later enumerator up by one, so its row must go to
    // the same place in the table. Comments within the list have to stay in block form, since a
    // line comment would run on through the backslash and swallow the following names.
    TAVO_COMMAND_NAMES(TAVO_COMMAND_ENUMERATOR)
#undef TAVO_COMMAND_ENUMERATOR
        Cmd_Count // 94
};

#include "command_rows.h"
