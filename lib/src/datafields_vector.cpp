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

#include <cstring>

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
// An entry in two 32-byte stores that overlap in converted bytes 24-31,
// each put together by one byte shuffle of 32 raw bytes:
//   converted  0-31 from raw -2-29 (low lane raw 0-13, high lane raw 14-27)
//   converted 24-55 from raw 20-51 (low lane raw 22-35, high lane raw 36-49)
// The shuffle lands a position's top byte twice more, at the top of the
// 16-bit lane that widens it; an arithmetic shift of that lane turns it
// into the sign, and a blend keeps the shifted lane there only. Raw bytes
// -2 and -1 belong to the entry before, 50 and 51 to the one after: the
// first and the last entry of a run take those halves by 16-byte loads
// from inside the entry instead (raw 0-15 and 34-49).
struct alignas(32) LaneBytes {
    uint8_t Bytes[32];
};
constexpr LaneBytes kShuffleLow{{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 12, 13, 14, 15,
                                 0, 1, 2, 3, 4, 5, 6, 7, 8,  9,  10, 11, 11, 11, 12, 13}};
constexpr LaneBytes kSignLow{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0,    0,    0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0x80, 0x80, 0, 0}};
constexpr LaneBytes kShuffleHigh{{2, 3, 4, 5, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                  0, 1, 2, 3, 4, 5, 5, 5, 6, 7, 8,  9,  10, 11, 12, 13}};
constexpr LaneBytes kSignHigh{{0, 0, 0, 0, 0x80, 0x80, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0,    0,    0x80, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}};

// The same shuffles for halves loaded from inside the entry: the low lane
// of the first store from raw 0-15, the high lane of the second from raw
// 34-49.
constexpr LaneBytes kShuffleLowInside{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9,  9,  10, 11, 12, 13,
                                       0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 12, 13}};
constexpr LaneBytes kShuffleHighInside{{2, 3, 4, 5, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                        2, 3, 4, 5, 6, 7, 7, 7, 8, 9, 10, 11, 12, 13, 14, 15}};

__attribute__((target("avx2"))) inline __m256i Load(const LaneBytes &b)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(b.Bytes));
}

__attribute__((target("avx2"))) inline __m256i Load32(const uint8_t *from)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
}

__attribute__((target("avx2"))) inline __m256i Load16x2(const uint8_t *low, const uint8_t *high)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)), 1);
}

__attribute__((target("avx2"))) inline __m256i Place(__m256i x, __m256i shuffle, __m256i sign)
{
    const __m256i placed = _mm256_shuffle_epi8(x, shuffle);
    return _mm256_blendv_epi8(placed, _mm256_srai_epi16(placed, 15), sign);
}

__attribute__((target("avx2"))) inline void Store(uint8_t *converted, __m256i low, __m256i high)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(converted), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(converted + 24), high);
}

__attribute__((target("avx2"))) void ConvertRunAvx2(const uint8_t *raw, int32_t count,
                                                    uint8_t *converted)
{
    if (count <= 0)
        return;
    const __m256i shuffleLow = Load(kShuffleLow);
    const __m256i shuffleHigh = Load(kShuffleHigh);
    const __m256i signLow = Load(kSignLow);
    const __m256i signHigh = Load(kSignHigh);
    const __m256i shuffleLowInside = Load(kShuffleLowInside);
    const __m256i shuffleHighInside = Load(kShuffleHighInside);
    // The first entry: nothing before it to read.
    const __m256i firstLow = Place(Load16x2(raw, raw + 14), shuffleLowInside, signLow);
    if (count == 1) {
        Store(converted, firstLow,
              Place(Load16x2(raw + 20, raw + 34), shuffleHighInside, signHigh));
        return;
    }
    Store(converted, firstLow, Place(Load32(raw + 20), shuffleHigh, signHigh));
    for (int32_t e = 1; e + 1 < count; ++e) {
        raw += 50;
        converted += 56;
        Store(converted, Place(Load32(raw - 2), shuffleLow, signLow),
              Place(Load32(raw + 20), shuffleHigh, signHigh));
    }
    // The last entry: nothing after it to read.
    raw += 50;
    converted += 56;
    Store(converted, Place(Load32(raw - 2), shuffleLow, signLow),
          Place(Load16x2(raw + 20, raw + 34), shuffleHighInside, signHigh));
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
