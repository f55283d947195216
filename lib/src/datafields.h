// The layout of one soft-realtime sample: which fields a datagram holds and
// where each lies in a raw entry (the datagram itself) and in a converted
// entry (host order, 64-bit positions).
#pragma once

#include <cstdint>

struct Connection;

struct FieldDefinition {
    int32_t Identifier; // 0 ends a list
    int32_t ConvertedSize;
    int32_t RawSize; // also selects the conversion: 2, 4 or 6
    int32_t ConvertedOffset;
    int32_t RawOffset;
};

inline constexpr int32_t Tavo_FieldGroups = 4; // packet-global, then one per encoder input
inline constexpr int32_t Tavo_FieldsPerGroup = 32;
inline constexpr uint32_t Tavo_MaxFieldIdentifier = 1003;

// The compiled-in field lists, each closed by an all-zero record: the fields
// that occur once per packet, and those that occur once per encoder input.
extern const FieldDefinition FieldDefinitionGlobal[];
extern const FieldDefinition FieldDefinitionEncoder[];

// One step of converting a raw entry: Length bytes copied as they are
// (little-endian fields on a little-endian host, merged where consecutive
// fields lie side by side in both entries), a 48-bit position sign-extended
// to 64 bits, or one field converted by ConvertField.
struct ConversionStep {
    enum Kind : int32_t { Copy, Position, Field };
    Kind Op;
    int32_t RawOffset;
    int32_t ConvertedOffset;
    int32_t Length; // bytes for Copy, the raw size for Field
};

struct DataFieldLayout {
    FieldDefinition Fields[Tavo_FieldGroups][Tavo_FieldsPerGroup];
    // The conversion of a whole entry, planned once from the fields.
    ConversionStep Plan[Tavo_FieldGroups * (Tavo_FieldsPerGroup - 1)];
    int32_t PlanSteps;
    int32_t DevicePlan; // 1 when the plan is the device's own layout
    int32_t GroupConvertedOffset[Tavo_FieldGroups];
    int32_t GroupConvertedSize[Tavo_FieldGroups];
    int32_t GroupRawOffset[Tavo_FieldGroups];
    int32_t GroupRawSize[Tavo_FieldGroups];
    int32_t ConvertedEntrySize;
    int32_t RawEntrySize;
};

// Fills the connection's field table from the compiled-in lists; then
// Tavo_CalculateOffsets gives every field its offsets and the entries their
// sizes. Both run once, while the connection is opened.
void Tavo_InitDataFields(Connection *conn);
void Tavo_CalculateOffsets(Connection *conn);

// The same on a bare layout.
void Tavo_InitDataFieldLayout(DataFieldLayout *layout);
void Tavo_CalculateLayoutOffsets(DataFieldLayout *layout);

// Converts one little-endian field of rawSize bytes (2, 4 or 6) into its
// host-order form; a 6-byte position is sign-extended to 64 bits. Neither
// address needs any alignment. Other sizes store nothing.
void ConvertField(const uint8_t *raw, int32_t rawSize, uint8_t *converted);

// Converts one raw entry into a converted entry by the layout's plan, with
// the result of converting it field by field.
// TavoReadFIFOData converts whole runs with Tavo_ConvertPositionRun instead.
void Tavo_ConvertPositionData(const Connection *conn, const uint8_t *raw, uint8_t *converted);
void Tavo_ConvertLayoutData(const DataFieldLayout *layout, const uint8_t *raw, uint8_t *converted);
// The same for `count` raw entries lying side by side (RawEntrySize apart)
// into as many converted entries (ConvertedEntrySize apart), in one pass.
void Tavo_ConvertPositionRun(const Connection *conn, const uint8_t *raw, int32_t count,
                             uint8_t *converted);
void Tavo_ConvertLayoutRun(const DataFieldLayout *layout, const uint8_t *raw, int32_t count,
                           uint8_t *converted);

// The field with this identifier in a group, or null.
const FieldDefinition *Tavo_FindDataField(const DataFieldLayout *layout, uint32_t group,
                                          uint32_t identifier);
