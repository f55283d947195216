/*
 * Builds the description of one sample from the two field lists and converts raw entries by it.
 * Tavo_InitDataFieldLayout fills the groups first; Tavo_CalculateLayoutOffsets then walks them
 * once, giving out offsets and planning the conversion steps. The conversions only read the
 * finished layout, so both calls must come before them. The functions that take a Connection
 * forward to those on a bare layout.
 */
#include "datafields.h"

#include "cmdtcp.h"
#include "connection_record.h"
#include "datafields_vector.h"

#include <bit>
#include <cstring>

// Row order is wire order, since offsets are running sums of these sizes. The two offset columns
// stay 0 here and are filled in the layout's own copy.
const FieldDefinition FieldDefinitionGlobal[] = {
    {1, 2, 2, 0, 0}, // packet status
    {0, 0, 0, 0, 0},
};

// One input takes 16 raw and 18 converted bytes, so three inputs and the 2-byte packet status make
// entries of 50 and 56 bytes. A changed size here gives a plan other than kDevicePlan, and entries
// are then converted step by step.
const FieldDefinition FieldDefinitionEncoder[] = {
    {1000, 2, 2, 0, 0}, // status word
    {1001, 8, 6, 0, 0}, // position: 48 bits on the wire, 64 in a converted entry
    {1002, 4, 4, 0, 0}, {1003, 4, 4, 0, 0}, {0, 0, 0, 0, 0},
};

namespace {

void CopyGroup(FieldDefinition *group, const FieldDefinition *source)
{
    int32_t i = 0;
    // A group keeps its last slot for the end mark.
    for (; i < Tavo_FieldsPerGroup - 1 && source[i].Identifier != 0; ++i)
        group[i] = source[i];
    // The zero identifier ends every walk over the group, even when the source list was cut at 31
    // fields.
    group[i] = FieldDefinition{};
}

bool IsDevicePlan(const DataFieldLayout *layout);

// The step that converts field f; a copy joins the previous copy when the
// two lie side by side in both entries.
void PlanField(DataFieldLayout *layout, const FieldDefinition &f)
{
    // A big-endian host must reorder the bytes, and a 6-byte position must widen, so neither can
    // be a plain copy.
    const bool verbatim = std::endian::native == std::endian::little &&
                          (f.RawSize == 2 || f.RawSize == 4) && f.ConvertedSize == f.RawSize;
    if (verbatim && layout->PlanSteps > 0) {
        ConversionStep &last = layout->Plan[layout->PlanSteps - 1];
        // Both offsets must continue the previous copy, and a position in between breaks the run.
        // The counters at raw 10 and 14 (converted 12 and 16) and the next status word at raw 18
        // (converted 20) become one copy of 10 bytes.
        if (last.Op == ConversionStep::Copy && last.RawOffset + last.Length == f.RawOffset &&
            last.ConvertedOffset + last.Length == f.ConvertedOffset) {
            last.Length += f.RawSize;
            return;
        }
    }
    ConversionStep step{ConversionStep::Field, f.RawOffset, f.ConvertedOffset, f.RawSize};
    if (verbatim)
        step.Op = ConversionStep::Copy;
    else if (f.RawSize == 6 && f.ConvertedSize == 8)
        step.Op = ConversionStep::Position;
    // Each field adds at most one step, and a group holds at most 31 fields, so Plan's 4 * 31
    // slots suffice.
    layout->Plan[layout->PlanSteps++] = step;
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
    // PlanField appends, so a repeated calculation has to start from an empty plan.
    layout->PlanSteps = 0;
    for (int32_t g = 0; g < Tavo_FieldGroups; ++g) {
        layout->GroupConvertedOffset[g] = converted;
        layout->GroupRawOffset[g] = raw;
        for (FieldDefinition *f = layout->Fields[g]; f->Identifier != 0; ++f) {
            f->ConvertedOffset = converted;
            f->RawOffset = raw;
            // PlanField reads the offsets stored just above, so it must follow them.
            PlanField(layout, *f);
            converted += f->ConvertedSize;
            raw += f->RawSize;
        }
        layout->GroupConvertedSize[g] = converted - layout->GroupConvertedOffset[g];
        layout->GroupRawSize[g] = raw - layout->GroupRawOffset[g];
    }
    layout->ConvertedEntrySize = converted;
    layout->RawEntrySize = raw;
    // Compares the finished plan, hence after the loop.
    layout->DevicePlan = IsDevicePlan(layout);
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
        // Narrowed to 16 bits so that the copy stores exactly two bytes and leaves the next field
        // alone.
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

namespace {

// The plan of the device's own layout (three encoder inputs); its entries
// are converted by the wide moves of datafields_vector.cpp. Only a
// little-endian host plans copies, so only there can a plan be this one.
constexpr ConversionStep kDevicePlan[] = {
    {ConversionStep::Copy, 0, 0, 4},    {ConversionStep::Position, 4, 4, 6},
    {ConversionStep::Copy, 10, 12, 10}, {ConversionStep::Position, 20, 22, 6},
    {ConversionStep::Copy, 26, 30, 10}, {ConversionStep::Position, 36, 40, 6},
    {ConversionStep::Copy, 42, 48, 8},
};
constexpr int32_t kDevicePlanSteps = sizeof kDevicePlan / sizeof kDevicePlan[0];

bool IsDevicePlan(const DataFieldLayout *layout)
{
    // Equal counts also keep the loop within the steps that were planned.
    if (layout->PlanSteps != kDevicePlanSteps)
        return false;
    for (int32_t i = 0; i < kDevicePlanSteps; ++i) {
        const ConversionStep &a = layout->Plan[i];
        const ConversionStep &b = kDevicePlan[i];
        if (a.Op != b.Op || a.RawOffset != b.RawOffset || a.ConvertedOffset != b.ConvertedOffset ||
            a.Length != b.Length)
            return false;
    }
    return true;
}

inline __attribute__((always_inline)) void RunStep(const ConversionStep &s, const uint8_t *raw,
                                                   uint8_t *converted)
{
    const uint8_t *from = raw + s.RawOffset;
    uint8_t *to = converted + s.ConvertedOffset;
    switch (s.Op) {
    case ConversionStep::Copy:
        std::memcpy(to, from, static_cast<size_t>(s.Length));
        break;
    case ConversionStep::Position: {
        // Bits 0-47 into the top of a 64-bit word, then an arithmetic shift
        // brings them down with their sign.
        if constexpr (std::endian::native == std::endian::little) {
            // Two loads of 4 and 2 bytes stay inside the field; a single 8-byte load would read
            // past it.
            uint32_t low = 0;
            uint16_t high = 0;
            std::memcpy(&low, from, sizeof low);
            std::memcpy(&high, from + 4, sizeof high);
            // Raw bytes FE FF FF FF FF FF give top = 0xFFFFFFFFFFFE0000, and the shift by 16
            // leaves -2.
            const uint64_t top = static_cast<uint64_t>(high) << 48 | static_cast<uint64_t>(low)
                                                                         << 16;
            const int64_t position = static_cast<int64_t>(top) >> 16;
            std::memcpy(to, &position, sizeof position);
        } else {
            // Position steps are planned from the sizes alone, so a big-endian host gets here too.
            ConvertField(from, 6, to);
        }
        break;
    }
    case ConversionStep::Field:
        ConvertField(from, s.Length, to);
        break;
    }
}

} // namespace

void Tavo_ConvertLayoutData(const DataFieldLayout *layout, const uint8_t *raw, uint8_t *converted)
{
    if (layout->DevicePlan) {
        Tavo_ConvertDeviceEntry(raw, converted);
        return;
    }
    for (int32_t i = 0; i < layout->PlanSteps; ++i)
        RunStep(layout->Plan[i], raw, converted);
}

void Tavo_ConvertPositionData(const Connection *conn, const uint8_t *raw, uint8_t *converted)
{
    Tavo_ConvertLayoutData(&conn->Layout, raw, converted);
}

void Tavo_ConvertLayoutRun(const DataFieldLayout *layout, const uint8_t *raw, int32_t count,
                           uint8_t *converted)
{
    const auto rawSize = static_cast<size_t>(layout->RawEntrySize);
    const auto convertedSize = static_cast<size_t>(layout->ConvertedEntrySize);
    constexpr size_t kDeviceRawSize = 50;
    constexpr size_t kDeviceConvertedSize = 56;
    // The device run advances by fixed strides of 50 and 56 bytes, so it may only serve entries of
    // exactly these sizes.
    if (layout->DevicePlan && rawSize == kDeviceRawSize && convertedSize == kDeviceConvertedSize) {
        Tavo_ConvertDeviceRun(raw, count, converted);
        return;
    }
    // A count of zero or less converts nothing.
    for (int32_t e = 0; e < count; ++e) {
        Tavo_ConvertLayoutData(layout, raw, converted);
        raw += rawSize;
        converted += convertedSize;
    }
}

void Tavo_ConvertPositionRun(const Connection *conn, const uint8_t *raw, int32_t count,
                             uint8_t *converted)
{
    Tavo_ConvertLayoutRun(&conn->Layout, raw, count, converted);
}

// The result points into the layout, so it lives as long as the layout does, and its offsets are
// meaningful only after Tavo_CalculateLayoutOffsets.
const FieldDefinition *Tavo_FindDataField(const DataFieldLayout *layout, uint32_t group,
                                          uint32_t identifier)
{
    if (group >= static_cast<uint32_t>(Tavo_FieldGroups))
        return nullptr;
    // The end mark stops the search before it is compared, so identifier 0 gives null.
    for (const FieldDefinition *f = layout->Fields[group]; f->Identifier != 0; ++f)
        if (static_cast<uint32_t>(f->Identifier) == identifier)
            return f;
    return nullptr;
}
