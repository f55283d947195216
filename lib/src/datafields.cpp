#include "datafields.h"

#include "cmdtcp.h"
#include "connection.h"

#include <cstring>

const FieldDefinition FieldDefinitionGlobal[] = {
    {1, 2, 2, 0, 0}, // packet status
    {0, 0, 0, 0, 0},
};

const FieldDefinition FieldDefinitionEncoder[] = {
    {1000, 2, 2, 0, 0}, // status word
    {1001, 8, 6, 0, 0}, // position: 48 bits on the wire, 64 in a converted entry
    {1002, 4, 4, 0, 0},
    {1003, 4, 4, 0, 0},
    {0, 0, 0, 0, 0},
};

namespace {

void CopyGroup(FieldDefinition *group, const FieldDefinition *source)
{
    int32_t i = 0;
    // A group keeps its last slot for the end mark.
    for (; i < Tavo_FieldsPerGroup - 1 && source[i].Identifier != 0; ++i)
        group[i] = source[i];
    group[i] = FieldDefinition{};
}

} // namespace

void Tavo_InitDataFieldLayout(DataFieldLayout *layout)
{
    *layout = DataFieldLayout{};
    CopyGroup(layout->Fields[0], FieldDefinitionGlobal);
    for (int32_t g = 1; g < Tavo_FieldGroups; ++g)
        CopyGroup(layout->Fields[g], FieldDefinitionEncoder);
}

void Tavo_CalculateLayoutOffsets(DataFieldLayout *layout)
{
    int32_t converted = 0;
    int32_t raw = 0;
    for (int32_t g = 0; g < Tavo_FieldGroups; ++g) {
        layout->GroupConvertedOffset[g] = converted;
        layout->GroupRawOffset[g] = raw;
        for (FieldDefinition *f = layout->Fields[g]; f->Identifier != 0; ++f) {
            f->ConvertedOffset = converted;
            f->RawOffset = raw;
            converted += f->ConvertedSize;
            raw += f->RawSize;
        }
        layout->GroupConvertedSize[g] = converted - layout->GroupConvertedOffset[g];
        layout->GroupRawSize[g] = raw - layout->GroupRawOffset[g];
    }
    layout->ConvertedEntrySize = converted;
    layout->RawEntrySize = raw;
}

void Tavo_InitDataFields(Connection *conn)
{
    Tavo_InitDataFieldLayout(&conn->Layout);
}

void Tavo_CalculateOffsets(Connection *conn)
{
    Tavo_CalculateLayoutOffsets(&conn->Layout);
}

void ConvertField(const uint8_t *raw, int32_t rawSize, uint8_t *converted)
{
    switch (rawSize) {
    case 2: {
        const auto v = static_cast<uint16_t>(GetU16(raw));
        std::memcpy(converted, &v, sizeof v);
        break;
    }
    case 4: {
        const uint32_t v = GetU32(raw);
        std::memcpy(converted, &v, sizeof v);
        break;
    }
    case 6: {
        const int64_t v = GetPOS(raw);
        std::memcpy(converted, &v, sizeof v);
        break;
    }
    default:
        break;
    }
}

void Tavo_ConvertLayoutData(const DataFieldLayout *layout, const uint8_t *raw, uint8_t *converted)
{
    for (int32_t g = 0; g < Tavo_FieldGroups; ++g)
        for (const FieldDefinition *f = layout->Fields[g]; f->Identifier != 0; ++f)
            ConvertField(raw + f->RawOffset, f->RawSize, converted + f->ConvertedOffset);
}

void Tavo_ConvertPositionData(const Connection *conn, const uint8_t *raw, uint8_t *converted)
{
    Tavo_ConvertLayoutData(&conn->Layout, raw, converted);
}

const FieldDefinition *Tavo_FindDataField(const DataFieldLayout *layout, uint32_t group,
                                          uint32_t identifier)
{
    if (group >= static_cast<uint32_t>(Tavo_FieldGroups))
        return nullptr;
    for (const FieldDefinition *f = layout->Fields[group]; f->Identifier != 0; ++f)
        if (static_cast<uint32_t>(f->Identifier) == identifier)
            return f;
    return nullptr;
}
