// Entries of the device's own layout in wide register moves: SSE2 where the
// compiler targets it, AVX2 for runs where the processor also has it, and
// overlapping plain moves otherwise. Where each converted byte comes from:
//   converted  0-3   raw  0-3    packet status, status word of input 1
//   converted  4-11  raw  4-9    position 1, sign in bytes 10-11
//   converted 12-21  raw 10-19   the two counters of input 1, status word 2
//   converted 22-29  raw 20-25   position 2, sign in bytes 28-29
//   converted 30-39  raw 26-35   the two counters of input 2, status word 3
//   converted 40-47  raw 36-41   position 3, sign in bytes 46-47
//   converted 48-55  raw 42-49   the two counters of input 3
// Reads stay inside the 50 raw bytes, writes inside the 56 converted ones.
#include "datafields_vector.h"

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

// Where the compiler can build a function for AVX2 alone and ask the
// processor whether it has it, runs of entries take the wider path.
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#  define TAVO_AVX2_RUNS 1
#  include <immintrin.h>
#endif

namespace {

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
constexpr ByteMask kMasks[] = {{0, 10},  {10, 12}, {12, 16}, {0, 12}, {12, 14},
                               {14, 16}, {0, 14},  {14, 16}, {0, 0}};
#endif

// With SSE2 the converted entry is put together in three 16-byte registers
// and an 8-byte word: each register is a 16-byte load of the raw entry, the
// same shifted up by two bytes for the part after a position, and the sign
// of the position's top byte spread over the two bytes that widen it to 64
// bits (an arithmetic shift of the 16-bit lane that holds that byte at its
// top). Without SSE2: the copied stretches with overlapping 16-byte moves,
// then each position read as 8 bytes and sign-extended in a register.
inline __attribute__((always_inline)) void ConvertEntry(const uint8_t *raw, uint8_t *converted)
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
#endif
}

#if defined(TAVO_AVX2_RUNS)
// Runs take four entries at a time: 200 raw bytes into 224 converted ones,
// seven 32-byte stores that neither overlap nor, once the output is 32-byte
// aligned, cross a cache line. Each half of a store is one byte shuffle of
// a 16-byte window of the four raw entries (one 32-byte load where the two
// windows lie 16 bytes apart). The shuffle lands a position's top byte
// twice more, at the top of the 16-bit lane that widens it; an arithmetic
// shift of that lane turns it into the sign, and a blend keeps the shifted
// lane there only. The windows and masks are worked out at compile time
// from where each converted byte of an entry comes from.
struct Source {
    int Raw;
    bool Sign;
};

constexpr Source EntrySource(int converted)
{
    if (converted < 10)
        return {converted, false};
    if (converted < 12)
        return {9, true};
    if (converted < 28)
        return {converted - 2, false};
    if (converted < 30)
        return {25, true};
    if (converted < 46)
        return {converted - 4, false};
    if (converted < 48)
        return {41, true};
    return {converted - 6, false};
}

constexpr int kGroupEntries = 4;
constexpr int kGroupRaw = kGroupEntries * 50;
constexpr int kGroupConverted = kGroupEntries * 56;
constexpr int kStores = kGroupConverted / 32;

struct alignas(32) LaneBytes {
    uint8_t Bytes[32];
};

struct GroupPlan {
    int Window[2 * kStores]; // raw offset of each half's 16 bytes
    LaneBytes Shuffle[kStores];
    LaneBytes Sign[kStores];
};

constexpr int GroupSource(int converted)
{
    return 50 * (converted / 56) + EntrySource(converted % 56).Raw;
}

constexpr GroupPlan MakeGroupPlan()
{
    GroupPlan plan{};
    // Each half may start anywhere from its last raw byte less 15 to its
    // first, inside the group.
    int earliest[2 * kStores] = {}, latest[2 * kStores] = {};
    for (int h = 0; h < 2 * kStores; ++h) {
        int first = GroupSource(16 * h), last = first;
        for (int i = 1; i < 16; ++i) {
            const int r = GroupSource(16 * h + i);
            first = r < first ? r : first;
            last = r > last ? r : last;
        }
        latest[h] = first < kGroupRaw - 16 ? first : kGroupRaw - 16;
        earliest[h] = last > 15 ? last - 15 : 0;
        plan.Window[h] = latest[h];
    }
    for (int s = 0; s < kStores; ++s)
        for (int w = latest[2 * s]; w >= earliest[2 * s]; --w)
            if (w + 16 >= earliest[2 * s + 1] && w + 16 <= latest[2 * s + 1]) {
                plan.Window[2 * s] = w;
                plan.Window[2 * s + 1] = w + 16;
                break;
            }
    for (int c = 0; c < kGroupConverted; ++c) {
        const int h = c / 16;
        plan.Shuffle[c / 32].Bytes[c % 32] = static_cast<uint8_t>(GroupSource(c) - plan.Window[h]);
        plan.Sign[c / 32].Bytes[c % 32] = EntrySource(c % 56).Sign ? 0x80 : 0;
    }
    return plan;
}

constexpr GroupPlan kGroupPlan = MakeGroupPlan();

// Every converted byte lies in its half's window, and every window inside
// the group's raw bytes.
constexpr bool WindowsHold(const GroupPlan &plan)
{
    for (int c = 0; c < kGroupConverted; ++c) {
        const int at = GroupSource(c) - plan.Window[c / 16];
        if (at < 0 || at > 15 || plan.Window[c / 16] < 0 || plan.Window[c / 16] > kGroupRaw - 16)
            return false;
    }
    return true;
}
static_assert(WindowsHold(kGroupPlan));

__attribute__((target("avx2"))) inline __m256i Load(const LaneBytes &b)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(b.Bytes));
}

template <int S>
__attribute__((target("avx2"), always_inline)) inline void StoreOfGroup(const uint8_t *raw,
                                                                        uint8_t *converted)
{
    constexpr int low = kGroupPlan.Window[2 * S];
    constexpr int high = kGroupPlan.Window[2 * S + 1];
    __m256i x;
    if constexpr (high == low + 16)
        x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(raw + low));
    else
        x = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + low))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + high)), 1);
    const __m256i placed = _mm256_shuffle_epi8(x, Load(kGroupPlan.Shuffle[S]));
    const __m256i widened =
        _mm256_blendv_epi8(placed, _mm256_srai_epi16(placed, 15), Load(kGroupPlan.Sign[S]));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(converted + 32 * S), widened);
}

template <int... S>
__attribute__((target("avx2"), always_inline)) inline void
ConvertGroup(const uint8_t *raw, uint8_t *converted, std::integer_sequence<int, S...>)
{
    (StoreOfGroup<S>(raw, converted), ...);
}

__attribute__((target("avx2"))) void ConvertRunAvx2(const uint8_t *raw, int32_t count,
                                                    uint8_t *converted)
{
    // Single entries until the output is 32-byte aligned: each entry moves
    // it on by 24 bytes modulo 32, so an 8-byte aligned output gets there
    // within three.
    const auto misaligned = [&] { return reinterpret_cast<uintptr_t>(converted) % 32; };
    if (reinterpret_cast<uintptr_t>(converted) % 8 == 0)
        for (; count > 0 && misaligned() != 0; --count, raw += 50, converted += 56)
            ConvertEntry(raw, converted);
    for (; count >= kGroupEntries; count -= kGroupEntries) {
        ConvertGroup(raw, converted, std::make_integer_sequence<int, kStores>{});
        raw += kGroupRaw;
        converted += kGroupConverted;
    }
    for (; count > 0; --count, raw += 50, converted += 56)
        ConvertEntry(raw, converted);
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

void Tavo_ConvertDeviceEntry(const uint8_t *raw, uint8_t *converted)
{
    ConvertEntry(raw, converted);
}

void Tavo_ConvertDeviceRun(const uint8_t *raw, int32_t count, uint8_t *converted)
{
#if defined(TAVO_AVX2_RUNS)
    if (HasAvx2()) {
        ConvertRunAvx2(raw, count, converted);
        return;
    }
#endif
    // Constant strides as well as constant moves: the loop keeps everything
    // in registers.
    for (int32_t e = 0; e < count; ++e) {
        ConvertEntry(raw, converted);
        raw += 50;
        converted += 56;
    }
}
