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
// Converted bytes 0-15 from raw 0-15 (low lane) and 16-31 from raw 14-29
// (high lane) by one byte shuffle each: the position's top byte lands
// twice more, at the top of the 16-bit lane that widens it, and an
// arithmetic shift of that lane turns it into the sign; a blend keeps the
// shifted lane there only.
struct alignas(32) LaneBytes {
    uint8_t Bytes[32];
};
constexpr LaneBytes kShuffle{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9,  9,  10, 11, 12, 13,
                              0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11, 12, 13}};
constexpr LaneBytes kSignBytes{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0,    0,    0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0x80, 0x80, 0, 0}};

__attribute__((target("avx2"))) void ConvertRunAvx2(const uint8_t *raw, int32_t count,
                                                    uint8_t *converted)
{
    const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i *>(kShuffle.Bytes));
    const __m256i signBytes =
        _mm256_load_si256(reinterpret_cast<const __m256i *>(kSignBytes.Bytes));
    for (int32_t e = 0; e < count; ++e) {
        const __m256i x = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(raw))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 14)), 1);
        const __m256i placed = _mm256_shuffle_epi8(x, shuffle);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(converted),
                            _mm256_blendv_epi8(placed, _mm256_srai_epi16(placed, 15), signBytes));
        // Converted 32-47 from raw 28-43: bytes 0-13 as they are, the sign
        // of byte 13 in 14-15.
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 28));
        const __m128i sign = _mm_srai_epi16(_mm_slli_si128(c, 2), 15);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(converted + 32),
                         _mm_blend_epi16(c, sign, 0x80));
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
