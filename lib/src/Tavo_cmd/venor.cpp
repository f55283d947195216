// Venor encoder access: all mode commands share VenorModeCmd, and every
// reply is either the device's 4-byte status or the data of the transfer.
#include "Tavo_cmd/venor.h"

#include "Tavo_cmd/channel.h"
#include "command_params.h"

#include <initializer_list>

namespace {

// A reply of exactly this many payload bytes is the status form.
constexpr int32_t kStatusReplyLength = 4;

// Reply parameters of VenorModeCmd: the status form, then the data forms
// of the transfers.
constexpr int32_t Reply_DataLow = ReplyParam<Cmd_VenorModeCmd, "Data_Low">;
constexpr int32_t Reply_DataHigh = ReplyParam<Cmd_VenorModeCmd, "Data_High">;
// The name Status also belongs to the status form, which ExchangeStatusOrData reads by name; the
// extra argument 1 selects the one in the data form.
constexpr int32_t Reply_StatusWord = ReplyParam<Cmd_VenorModeCmd, "Status", 1>;
constexpr int32_t Reply_Position = ReplyParam<Cmd_VenorModeCmd, "Position">;
constexpr int32_t Reply_Info1Status = ReplyParam<Cmd_VenorModeCmd, "AdditionalInfo1Status">;
constexpr int32_t Reply_Info1 = ReplyParam<Cmd_VenorModeCmd, "AdditionalInfo1">;
constexpr int32_t Reply_Info2Status = ReplyParam<Cmd_VenorModeCmd, "AdditionalInfo2Status">;
constexpr int32_t Reply_Info2 = ReplyParam<Cmd_VenorModeCmd, "AdditionalInfo2">;

// Reply parameters of GetIncrAndAbsPos.
constexpr int32_t Reply_StatusAbs = ReplyParam<Cmd_GetIncrAndAbsPos, "StatusAbs">;
constexpr int32_t Reply_PositionAbs = ReplyParam<Cmd_GetIncrAndAbsPos, "PositionAbs">;
constexpr int32_t Reply_StatusIncr = ReplyParam<Cmd_GetIncrAndAbsPos, "StatusIncr">;
constexpr int32_t Reply_PositionIncr = ReplyParam<Cmd_GetIncrAndAbsPos, "PositionIncr">;

// The fields read from a data reply, by reply parameter index.
struct ReplyFields {
    // Both arrays are indexed by the reply parameter's own index, so that index must stay below
    // 16. A parameter fills one of the two according to its type, and its slot in the other stays
    // zero, as do the slots of parameters that were not requested.
    uint32_t Word[16] = {};
    int64_t Count[16] = {};
};

// Executes the command and reads `fields` of a data reply in their order;
// copyOut runs only when every one of them was read. A status reply is
// returned as its value and writes nothing.
template <CommandIndex C, class CopyOut>
uint32_t ExchangeStatusOrData(CommandFor<C> &cmd, std::initializer_list<int32_t> fields,
                              CopyOut copyOut)
{
    // Receives the payload length of the reply, which alone decides between the status form and
    // the data form below.
    int32_t length = 0;
    if (uint32_t r = cmd.Execute(&length))
        return r;
    if (length == kStatusReplyLength) {
        uint32_t status = 0;
        if (uint32_t r = cmd.template Get<"Status">(&status))
            return r;
        // The device's status becomes the result code unchanged. A status of 0 therefore ends the
        // call as a success, which is how a transfer without data completes, and copyOut is not
        // run.
        return status;
    }
    // The fields are the slots of named parameters, picked per transfer.
    Command &reply = cmd;
    // Values are gathered here first, so a read that fails halfway, say on the third of six
    // fields, leaves the caller's outputs as they were.
    ReplyFields got;
    for (int32_t p : fields) {
        // The command table decides the width: a PT_Pos48 parameter is read through the 64-bit
        // overload into Count, and other types through the 32-bit one into Word. A copyOut must
        // take each field from the matching array, or it gets zero.
        const bool count = Commands[C].Reply[p].Type == PT_Pos48;
        if (uint32_t r = count ? reply.Get(p, &got.Count[p]) : reply.Get(p, &got.Word[p]))
            return r;
    }
    copyOut(got);
    return 0;
}

// One Venor transfer: the mode command `mode` with its argument byte and
// word on the channel.
template <class CopyOut>
uint32_t VenorModeCmd(Connection &conn, int32_t channel, uint32_t mode, uint32_t addr,
                      uint32_t data, std::initializer_list<int32_t> fields, CopyOut copyOut)
{
    CommandFor<Cmd_VenorModeCmd> cmd(conn);
    // The channel index is zero-based here and Tavo_Channel turns it into the number sent, so
    // index 0 goes out as Channel 1. Addr and Data are set even when a mode has no use for them;
    // callers then pass 0.
    cmd.Set<"Channel">(Tavo_Channel(channel)).Set<"Cmd">(mode).Set<"Addr">(addr).Set<"Data">(data);
    return ExchangeStatusOrData(cmd, fields, copyOut);
}

uint32_t VenorModeCmd(Connection &conn, int32_t channel, uint32_t mode, uint32_t addr,
                      uint32_t data)
{
    // With no fields to read, a reply that is not in the status form is accepted as success
    // without a look at its contents.
    return VenorModeCmd(conn, channel, mode, addr, data, {}, [](const ReplyFields &) {});
}

// Mode commands of interface version 2.1.
enum Venor21Mode : uint32_t {
    V21_GetPosition = 1,
    V21_SelectMemRange = 2,
    V21_ReadMem = 3,
    V21_WriteMem = 4,
    V21_ResetEncoder = 5,
    V21_ReadTestValue = 6,
    V21_WriteTestCommand = 7,
};

// Mode commands of interface version 2.2 (16 is not used).
enum Venor22Mode : uint32_t {
    // Each value is the matching 2.1 mode plus 10: ReadMem is 3 there and 13 here, and the reset
    // is 5 and 15.
    V22_GetPosition = 11,
    V22_SelectMemRange = 12,
    V22_ReadMem = 13,
    V22_WriteMem = 14,
    V22_ErrorReset = 15,
    V22_WriteTestCommand = 17,
};

// A 2.2 mode command, answered with the full position block.
uint32_t Venor22(Connection &conn, int32_t channel, uint32_t mode, uint32_t addr, uint32_t data,
                 uint16_t *status, int64_t *position, uint16_t *info1, uint16_t *info2)
{
    // The lambda holds references to this function's parameters. That works because copyOut runs
    // before VenorModeCmd returns; it must not be kept for later.
    return VenorModeCmd(conn, channel, mode, addr, data,
                        {Reply_StatusWord, Reply_Position, Reply_Info1Status, Reply_Info1,
                         Reply_Info2Status, Reply_Info2},
                        [&](const ReplyFields &f) {
                            *status = static_cast<uint16_t>(f.Word[Reply_StatusWord]);
                            *position = f.Count[Reply_Position];
                            // info1 and info2 must each have room for two elements: the status of
                            // the additional information goes to index 0 and its content to index
                            // 1.
                            info1[0] = static_cast<uint16_t>(f.Word[Reply_Info1Status]);
                            info1[1] = static_cast<uint16_t>(f.Word[Reply_Info1]);
                            info2[0] = static_cast<uint16_t>(f.Word[Reply_Info2Status]);
                            info2[1] = static_cast<uint16_t>(f.Word[Reply_Info2]);
                        });
}

} // namespace

uint32_t TavoCmd_Venor21GetPosition(Connection &conn, int32_t channel, uint16_t *status,
                                    int64_t *position)
{
    return VenorModeCmd(conn, channel, V21_GetPosition, 0, 0, {Reply_StatusWord, Reply_Position},
                        [&](const ReplyFields &f) {
                            *status = static_cast<uint16_t>(f.Word[Reply_StatusWord]);
                            *position = f.Count[Reply_Position];
                        });
}

uint32_t TavoCmd_Venor21SelectMemRange(Connection &conn, int32_t channel, uint8_t memRange)
{
    // The memory range travels in the Addr byte; Data stays 0.
    return VenorModeCmd(conn, channel, V21_SelectMemRange, memRange, 0);
}

uint32_t TavoCmd_Venor21WriteMem(Connection &conn, int32_t channel, uint8_t address, uint16_t value)
{
    return VenorModeCmd(conn, channel, V21_WriteMem, address, value);
}

uint32_t TavoCmd_Venor21ReadMem(Connection &conn, int32_t channel, uint8_t address, uint16_t *value)
{
    // The memory word is the low half of Data_Low.
    return VenorModeCmd(
        conn, channel, V21_ReadMem, address, 0, {Reply_DataLow},
        [&](const ReplyFields &f) { *value = static_cast<uint16_t>(f.Word[Reply_DataLow]); });
}

uint32_t TavoCmd_Venor21ResetEncoder(Connection &conn, int32_t channel)
{
    return VenorModeCmd(conn, channel, V21_ResetEncoder, 0, 0);
}

uint32_t TavoCmd_Venor21ReadTestValue(Connection &conn, int32_t channel, uint32_t *testValueHigh,
                                      uint32_t *testValueLow)
{
    // The outputs are declared high word first while the reply is read low word first; the names
    // in the lambda keep the two apart.
    return VenorModeCmd(conn, channel, V21_ReadTestValue, 0, 0, {Reply_DataLow, Reply_DataHigh},
                        [&](const ReplyFields &f) {
                            *testValueLow = f.Word[Reply_DataLow];
                            *testValueHigh = f.Word[Reply_DataHigh];
                        });
}

uint32_t TavoCmd_Venor21WriteTestCommand(Connection &conn, int32_t channel, uint8_t testCommand)
{
    return VenorModeCmd(conn, channel, V21_WriteTestCommand, testCommand, 0);
}

uint32_t TavoCmd_Venor22GetPosition(Connection &conn, int32_t channel, uint16_t *status,
                                    int64_t *position, uint16_t *info1, uint16_t *info2)
{
    return Venor22(conn, channel, V22_GetPosition, 0, 0, status, position, info1, info2);
}

uint32_t TavoCmd_Venor22SelectMemRange(Connection &conn, int32_t channel, uint16_t *status,
                                       int64_t *position, uint16_t *info1, uint16_t *info2,
                                       uint8_t memRange, uint8_t blockAddress)
{
    // Unlike the 2.1 selection, this one also carries a block address, which goes out in Data next
    // to the range in Addr.
    return Venor22(conn, channel, V22_SelectMemRange, memRange, blockAddress, status, position,
                   info1, info2);
}

uint32_t TavoCmd_Venor22WriteMem(Connection &conn, int32_t channel, uint16_t *status,
                                 int64_t *position, uint16_t *info1, uint16_t *info2,
                                 uint8_t address, uint16_t value)
{
    return Venor22(conn, channel, V22_WriteMem, address, value, status, position, info1, info2);
}

uint32_t TavoCmd_Venor22ReadMem(Connection &conn, int32_t channel, uint16_t *status,
                                int64_t *position, uint16_t *info1, uint16_t *info2,
                                uint8_t address)
{
    // No separate output exists for the memory word: the caller gets the position block with both
    // additional information pairs, as for the other 2.2 commands.
    return Venor22(conn, channel, V22_ReadMem, address, 0, status, position, info1, info2);
}

uint32_t TavoCmd_Venor22ErrorReset(Connection &conn, int32_t channel, uint16_t *status,
                                   int64_t *position, uint16_t *info1, uint16_t *info2)
{
    // The 2.1 reset returns just a result code, whereas this one also fills the position outputs
    // when the device answers with data.
    return Venor22(conn, channel, V22_ErrorReset, 0, 0, status, position, info1, info2);
}

uint32_t TavoCmd_Venor22WriteTestCommand(Connection &conn, int32_t channel, uint16_t *status,
                                         int64_t *position, uint16_t *info1, uint16_t *info2,
                                         uint8_t testCommand)
{
    return Venor22(conn, channel, V22_WriteTestCommand, testCommand, 0, status, position, info1,
                   info2);
}

uint32_t TavoCmd_ReadVenorIncrPos(Connection &conn, int32_t channel, uint16_t *statusAbs,
                                  int64_t *positionAbs, uint16_t *statusIncr, int64_t *positionIncr)
{
    // A command of its own, without mode or arguments, but its reply follows the same rule: a
    // 4-byte payload is a status and becomes the result, and otherwise all four outputs are
    // written together. The field indices belong to this command's reply table and must not be
    // mixed with those of VenorModeCmd.
    CommandFor<Cmd_GetIncrAndAbsPos> cmd(conn);
    cmd.Set<"Channel">(Tavo_Channel(channel));
    return ExchangeStatusOrData(
        cmd, {Reply_StatusAbs, Reply_PositionAbs, Reply_StatusIncr, Reply_PositionIncr},
        [&](const ReplyFields &f) {
            *statusAbs = static_cast<uint16_t>(f.Word[Reply_StatusAbs]);
            *positionAbs = f.Count[Reply_PositionAbs];
            *statusIncr = static_cast<uint16_t>(f.Word[Reply_StatusIncr]);
            *positionIncr = f.Count[Reply_PositionIncr];
        });
}
