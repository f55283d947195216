#include "datafields.h"

#include "cmdtcp.h"
#include "connection.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where the compiler can build a function for AVX2 alone and ask the
// processor whether it has it, runs of entries take the wider path.
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAVO_AVX2_RUNS 1
#include <immintrin.h>
#endif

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

bool IsDevicePlan(const DataFieldLayout *layout);

// The step that converts field f; a copy joins the previous copy when the
// two lie side by side in both entries.
void PlanField(DataFieldLayout *layout, const FieldDefinition &f)
{
    const bool verbatim = std::endian::native == std::endian::little &&
                          (f.RawSize == 2 || f.RawSize == 4) && f.ConvertedSize == f.RawSize;
    if (verbatim && layout->PlanSteps > 0) {
        ConversionStep &last = layout->Plan[layout->PlanSteps - 1];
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
    layout->PlanSteps = 0;
    for (int32_t g = 0; g < Tavo_FieldGroups; ++g) {
        layout->GroupConvertedOffset[g] = converted;
        layout->GroupRawOffset[g] = raw;
        for (FieldDefinition *f = layout->Fields[g]; f->Identifier != 0; ++f) {
            f->ConvertedOffset = converted;
            f->RawOffset = raw;
            PlanField(layout, *f);
            converted += f->ConvertedSize;
            raw += f->RawSize;
        }
        layout->GroupConvertedSize[g] = converted - layout->GroupConvertedOffset[g];
        layout->GroupRawSize[g] = raw - layout->GroupRawOffset[g];
    }
    layout->ConvertedEntrySize = converted;
    layout->RawEntrySize = raw;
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

// The plan of the device's own layout (three encoder inputs); an entry of
// it is converted with constant offsets and lengths.
constexpr ConversionStep kDevicePlan[] = {
    {ConversionStep::Copy, 0, 0, 4},      {ConversionStep::Position, 4, 4, 6},
    {ConversionStep::Copy, 10, 12, 10},   {ConversionStep::Position, 20, 22, 6},
    {ConversionStep::Copy, 26, 30, 10},   {ConversionStep::Position, 36, 40, 6},
    {ConversionStep::Copy, 42, 48, 8},
};
constexpr int32_t kDevicePlanSteps = sizeof kDevicePlan / sizeof kDevicePlan[0];

bool IsDevicePlan(const DataFieldLayout *layout)
{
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
            uint32_t low = 0;
            uint16_t high = 0;
            std::memcpy(&low, from, sizeof low);
            std::memcpy(&high, from + 4, sizeof high);
            const uint64_t top = static_cast<uint64_t>(high) << 48 | static_cast<uint64_t>(low) << 16;
            const int64_t position = static_cast<int64_t>(top) >> 16;
            std::memcpy(to, &position, sizeof position);
        } else {
            ConvertField(from, 6, to);
        }
        break;
    }
    case ConversionStep::Field:
        ConvertField(from, s.Length, to);
        break;
    }
}

#if defined(__SSE2__)
// Bytes [from, to) of a 16-byte vector set, the others clear.
struct alignas(16) ByteMask {
    uint8_t Bytes[16];
    constexpr ByteMask(int from, int to) : Bytes{}
    {
        for (int i = 0; i < 16; ++i)
            Bytes[i] = i >= from && i < to ? 0xFF : 0;
    }
    __m128i Load() const { return _mm_load_si128(reinterpret_cast<const __m128i *>(Bytes)); }
};
constexpr ByteMask kMasks[] = {{0, 10}, {10, 12}, {12, 16}, {0, 12}, {12, 14},
                               {14, 16}, {0, 14}, {14, 16}, {0, 0}};
#endif

// One entry of the device's own layout in few wide moves. With SSE2 the
// converted entry is put together in three 16-byte registers and an 8-byte
// word: each register is a 16-byte load of the raw entry, the same shifted
// up by two bytes for the part after a position, and the sign of the
// position's top byte spread over the two bytes that widen it to 64 bits
// (an arithmetic shift of the 16-bit lane that holds that byte at its top).
// Without SSE2: the copied stretches with overlapping 16-byte moves, then
// each position read as 8 bytes and sign-extended in a register. Reads stay
// inside the 50 raw bytes, writes inside the 56 converted ones.
inline __attribute__((always_inline)) void ConvertDeviceEntry(const uint8_t *raw, uint8_t *converted)
{
#if defined(__SSE2__)
    const auto part = [](__m128i x, __m128i keep, __m128i sign, __m128i moved) {
        const __m128i up = _mm_slli_si128(x, 2);
        const __m128i fill = _mm_srai_epi16(up, 15);
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(x, keep), _mm_and_si128(fill, sign)),
                            _mm_and_si128(up, moved));
    };
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw));      // 0-15
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 14)); // 14-29
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 28)); // 28-43
    _mm_storeu_si128(reinterpret_cast<__m128i *>(converted),
                     part(a, kMasks[0].Load(), kMasks[1].Load(), kMasks[2].Load()));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(converted + 16),
                     part(b, kMasks[3].Load(), kMasks[4].Load(), kMasks[5].Load()));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(converted + 32),
                     part(c, kMasks[6].Load(), kMasks[7].Load(), kMasks[8].Load()));
    std::memcpy(converted + 48, raw + 42, 8);
#else
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(converted + 12, raw + 10, 16); // 10-19, then 20-25 overwritten
        std::memcpy(converted + 30, raw + 26, 16); // 26-35, then 36-41 overwritten
        std::memcpy(converted + 48, raw + 42, 8);
        std::memcpy(converted, raw, 4);
        const auto position = [&](int32_t rawAt, int32_t convertedAt) {
            uint64_t word = 0;
            std::memcpy(&word, raw + rawAt, sizeof word);
            const int64_t value = static_cast<int64_t>(word << 16) >> 16;
            std::memcpy(converted + convertedAt, &value, sizeof value);
        };
        position(4, 4);
        position(20, 22);
        position(36, 40);
    } else {
#pragma GCC unroll 8
        for (int32_t i = 0; i < kDevicePlanSteps; ++i)
            RunStep(kDevicePlan[i], raw, converted);
    }
#endif
}

#if defined(TAVO_AVX2_RUNS)
// Bytes [from0, to0) of the low lane and [from1, to1) of the high lane set.
struct alignas(32) LaneMask {
    uint8_t Bytes[32];
    constexpr LaneMask(int from0, int to0, int from1, int to1) : Bytes{}
    {
        for (int i = 0; i < 16; ++i) {
            Bytes[i] = i >= from0 && i < to0 ? 0xFF : 0;
            Bytes[16 + i] = i >= from1 && i < to1 ? 0xFF : 0;
        }
    }
};
// The first two registers of the SSE2 path as the two lanes of one.
constexpr LaneMask kKeep{0, 10, 0, 12}, kSign{10, 12, 12, 14}, kMoved{12, 16, 14, 16};

// The SSE2 path with its first two 16-byte parts in one 32-byte register:
// the byte shift and the 16-bit arithmetic shift act on each lane alone.
// Same reads and writes as ConvertDeviceEntry.
__attribute__((target("avx2"))) void ConvertDeviceRunAvx2(const uint8_t *raw, int32_t count,
                                                           uint8_t *converted)
{
    const __m256i keep = _mm256_load_si256(reinterpret_cast<const __m256i *>(kKeep.Bytes));
    const __m256i sign = _mm256_load_si256(reinterpret_cast<const __m256i *>(kSign.Bytes));
    const __m256i moved = _mm256_load_si256(reinterpret_cast<const __m256i *>(kMoved.Bytes));
    const __m128i keepLast = kMasks[6].Load(), signLast = kMasks[7].Load();
    for (int32_t e = 0; e < count; ++e) {
        const __m256i x = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(raw))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 14)), 1);
        const __m256i up = _mm256_slli_si256(x, 2);
        const __m256i fill = _mm256_srai_epi16(up, 15);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(converted),
                            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(x, keep),
                                                            _mm256_and_si256(fill, sign)),
                                            _mm256_and_si256(up, moved)));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 28));
        const __m128i cFill = _mm_srai_epi16(_mm_slli_si128(c, 2), 15);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(converted + 32),
                         _mm_or_si128(_mm_and_si128(c, keepLast), _mm_and_si128(cFill, signLast)));
        std::memcpy(converted + 48, raw + 42, 8);
        raw += 50;
        converted += 56;
    }
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

void Tavo_ConvertLayoutData(const DataFieldLayout *layout, const uint8_t *raw, uint8_t *converted)
{
    if (layout->DevicePlan) {
        ConvertDeviceEntry(raw, converted);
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
    if (layout->DevicePlan) {
        // Constant strides as well as constant steps: the loop keeps
        // everything in registers.
        constexpr size_t kRawSize = 50;
        constexpr size_t kConvertedSize = 56;
        if (rawSize == kRawSize && convertedSize == kConvertedSize) {
#if defined(TAVO_AVX2_RUNS)
            if (HasAvx2()) {
                ConvertDeviceRunAvx2(raw, count, converted);
                return;
            }
#endif
            for (int32_t e = 0; e < count; ++e) {
                ConvertDeviceEntry(raw, converted);
                raw += kRawSize;
                converted += kConvertedSize;
            }
            return;
        }
    }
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
