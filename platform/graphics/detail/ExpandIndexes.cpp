#include "platform/graphics/detail/ExpandIndexes.h"

#include "raster/CpuFeatures.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLATFORM_EXPAND_AVX512 1
// GCC 12 warns of its own _mm512_undefined_* placeholders inside the intrinsics headers.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace ximage3 {

namespace platform::detail {

namespace {

// Kept in a general register: left to itself GCC packs the words of eight pixels into SSE
// registers by inserts and shuffles, which took 1.1 times as long over the demo's rows, and half
// as long again after code that left the upper halves of the vector registers in use.
inline std::uint64_t InRegister(std::uint64_t word) {
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+r"(word));
#endif
    return word;
}

// Two pixels in one 64-bit word, the first in the low half.
inline std::uint64_t PixelPair(const std::uint8_t* in, const std::uint32_t (&table)[256]) {
    return InRegister(table[in[0]] | std::uint64_t{table[in[1]]} << 32);
}

inline void StorePairs(std::uint32_t* out, std::uint64_t p0, std::uint64_t p1, std::uint64_t p2,
                       std::uint64_t p3) {
    std::memcpy(out, &p0, 8);
    std::memcpy(out + 2, &p1, 8);
    std::memcpy(out + 4, &p2, 8);
    std::memcpy(out + 6, &p3, 8);
}

} // namespace

void ExpandIndexesPlain(const std::uint8_t* in, std::uint32_t* out, std::size_t count,
                        const std::uint32_t (&table)[256]) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // A byte load and a table load a pixel, an 8-byte store for two: 0.9 of the time of
        // eight indexes a load, split by shifts, and eight pixels put together a store. Eight
        // equal indexes (a background, the corners a rotation leaves) take one lookup: over
        // the demo's frames 0.77 of the time, over indexes without such runs 1.05.
        for (; i + 8 <= count; i += 8) {
            std::uint64_t indexes;
            std::memcpy(&indexes, in + i, 8);
            if (indexes == std::rotl(indexes, 8)) {
                const std::uint64_t same = InRegister(table[indexes & 0xFF] * 0x100000001u);
                StorePairs(out + i, same, same, same, same);
                continue;
            }
            StorePairs(out + i, PixelPair(in + i, table), PixelPair(in + i + 2, table),
                       PixelPair(in + i + 4, table), PixelPair(in + i + 6, table));
        }
    }
    for (; i < count; ++i) out[i] = table[in[i]];
}

#if defined(PLATFORM_EXPAND_AVX512)

namespace {

#define PLATFORM_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// One byte plane of the table (blue, green or red) in four registers of 64 entries.
struct Plane {
    __m512i q0, q1, q2, q3;
};

PLATFORM_AVX512_TARGET inline Plane PlaneOf(const std::uint32_t (&table)[256], int shift) {
    alignas(64) std::uint8_t bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(table[i] >> shift);
    return {_mm512_load_si512(bytes), _mm512_load_si512(bytes + 64), _mm512_load_si512(bytes + 128),
            _mm512_load_si512(bytes + 192)};
}

// 64 lookups: two 128-entry permutations chosen between by the index's top bit.
PLATFORM_AVX512_TARGET inline __m512i Look(const Plane& p, __m512i index, __mmask64 upper) {
    const __m512i low = _mm512_permutex2var_epi8(p.q0, index, p.q1);
    const __m512i high = _mm512_permutex2var_epi8(p.q2, index, p.q3);
    return _mm512_mask_blend_epi8(upper, low, high);
}

} // namespace

PLATFORM_AVX512_TARGET void ExpandIndexesAvx512(const std::uint8_t* in, std::uint32_t* out,
                                                std::size_t count,
                                                const std::uint32_t (&table)[256]) {
    const Plane blue = PlaneOf(table, 0), green = PlaneOf(table, 8), red = PlaneOf(table, 16);
    const __m512i opaque = _mm512_set1_epi8(static_cast<char>(0xFF));
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i index = _mm512_loadu_si512(in + i);
        const __mmask64 upper = _mm512_movepi8_mask(index);
        const __m512i b = Look(blue, index, upper), g = Look(green, index, upper),
                      r = Look(red, index, upper);
        // Interleaving works within 128-bit lanes: p0 holds pixels 0-3 of each lane's 16, p1
        // pixels 4-7, and so on; a 4 x 4 transpose of the lanes puts them in order.
        const __m512i bgLow = _mm512_unpacklo_epi8(b, g), bgHigh = _mm512_unpackhi_epi8(b, g);
        const __m512i raLow = _mm512_unpacklo_epi8(r, opaque),
                      raHigh = _mm512_unpackhi_epi8(r, opaque);
        const __m512i p0 = _mm512_unpacklo_epi16(bgLow, raLow);
        const __m512i p1 = _mm512_unpackhi_epi16(bgLow, raLow);
        const __m512i p2 = _mm512_unpacklo_epi16(bgHigh, raHigh);
        const __m512i p3 = _mm512_unpackhi_epi16(bgHigh, raHigh);
        const __m512i t0 = _mm512_shuffle_i32x4(p0, p1, 0x44),
                      t1 = _mm512_shuffle_i32x4(p2, p3, 0x44);
        const __m512i t2 = _mm512_shuffle_i32x4(p0, p1, 0xEE),
                      t3 = _mm512_shuffle_i32x4(p2, p3, 0xEE);
        _mm512_storeu_si512(out + i, _mm512_shuffle_i32x4(t0, t1, 0x88));
        _mm512_storeu_si512(out + i + 16, _mm512_shuffle_i32x4(t0, t1, 0xDD));
        _mm512_storeu_si512(out + i + 32, _mm512_shuffle_i32x4(t2, t3, 0x88));
        _mm512_storeu_si512(out + i + 48, _mm512_shuffle_i32x4(t2, t3, 0xDD));
    }
    ExpandIndexesPlain(in + i, out + i, count - i, table);
}

// AVX2 has no byte permutation across a register: 8 table entries a gather, 32 pixels a step.
// Not dispatched: on the AMD EPYC it was measured on, 1.2 times slower than the plain loop over
// the demo's 400 x 400 rows (bench/FrameBench.cpp, BM_ExpandIndexes); kept for processors
// whose gathers are faster, to be measured there.
__attribute__((target("avx2"))) void ExpandIndexesAvx2(const std::uint8_t* in, std::uint32_t* out,
                                                       std::size_t count,
                                                       const std::uint32_t (&table)[256]) {
    const int* entries = reinterpret_cast<const int*>(table);
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m128i low = _mm256_castsi256_si128(index),
                      high = _mm256_extracti128_si256(index, 1);
        const __m128i parts[4] = {low, _mm_srli_si128(low, 8), high, _mm_srli_si128(high, 8)};
        for (int p = 0; p < 4; ++p)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8 * p),
                                _mm256_i32gather_epi32(entries, _mm256_cvtepu8_epi32(parts[p]), 4));
    }
    ExpandIndexesPlain(in + i, out + i, count - i, table);
}

// RotateBmp's widest path needs a superset of what the byte-plane permutations need.
bool Avx512ExpandAvailable() {
    return raster::ThisCpu().avx512;
}

bool Avx2ExpandAvailable() {
    return raster::ThisCpu().avx2;
}

#else

void ExpandIndexesAvx512(const std::uint8_t* in, std::uint32_t* out, std::size_t count,
                         const std::uint32_t (&table)[256]) {
    ExpandIndexesPlain(in, out, count, table);
}

void ExpandIndexesAvx2(const std::uint8_t* in, std::uint32_t* out, std::size_t count,
                       const std::uint32_t (&table)[256]) {
    ExpandIndexesPlain(in, out, count, table);
}

bool Avx512ExpandAvailable() {
    return false;
}

bool Avx2ExpandAvailable() {
    return false;
}

#endif

void ExpandIndexes(const std::uint8_t* in, std::uint32_t* out, std::size_t count,
                   const std::uint32_t (&table)[256]) {
    // Below one step the table set-up is not worth it.
    if (count >= 64 && Avx512ExpandAvailable())
        ExpandIndexesAvx512(in, out, count, table);
    else
        ExpandIndexesPlain(in, out, count, table);
}

} // namespace platform::detail

} // namespace ximage3
