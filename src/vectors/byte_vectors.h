// The byte vectors, one per instruction set, each with the same steps (the
// Vector concept the kernels are written over): Load Width bytes, Splat a
// byte across a vector, Or bytes into a vector, Equal lane by lane
// (MayEqual also, for a filter, where it is cheaper to hit a few lanes
// more), MayBelow a limit and HighLanes (from 0x80 up), Both of two hit
// vectors and Either of them (into the first), Any hit at all, and Bits,
// bit i set for a hit in lane i. The kernels over them (pair_filter.h,
// line_runs.h) are written once for all of them; vector_dispatch.h builds
// each for every path.
//
// A vector wider than the processor's baseline carries its target in its
// functions: code that uses it is compiled for that target only where it is
// inlined into a function that has it. Vectors go in and out by reference,
// so that no call passes one the way the baseline's calling convention
// would pass it differently.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace mirvel {

// A type V with the steps above, for the kernels' templates.
template <typename V>
concept ByteVector = requires(typename V::Vector& vector, typename V::Hits& hits, const unsigned char* at)
{
    {
        V::Width
        } -> std::convertible_to<std::size_t>;
    V::Load(vector, at);
    V::Splat(vector, *at);
    V::Equal(hits, vector, vector);
    V::MayEqual(hits, vector, vector);
    V::MayBelow(hits, vector, vector);
    V::HighLanes(hits, vector);
    V::Or(vector, vector);
    V::Both(hits, hits);
    V::Either(hits, hits);
    {
        V::Any(hits)
        } -> std::same_as<bool>;
    {
        V::Bits(hits)
        } -> std::same_as<std::uint64_t>;
};

// Eight bytes in a 64-bit word, on any processor: a hit lane holds 0x80.
struct WordBytes {
    static constexpr std::size_t Width = 8;
    using Vector = std::uint64_t;
    using Hits = std::uint64_t;
    static constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL;
    static constexpr std::uint64_t High = 0x8080808080808080ULL;
    static constexpr std::uint64_t Ones = 0x0101010101010101ULL;

    // Lane i is the byte at + i, whatever the processor's byte order.
    static void Load(Vector& out, const unsigned char* at)
    {
        std::memcpy(&out, at, sizeof out);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        out = __builtin_bswap64(out);
#endif
    }
    static void Splat(Vector& out, unsigned char byte) { out = Ones * byte; }
    // Exact in the lowest equal lane; a lane above an equal one may hit as
    // well (the borrow runs into it), never a lane below.
    static void MayEqual(Hits& out, const Vector& a, const Vector& b)
    {
        std::uint64_t difference = a ^ b;
        out = (difference - Ones) & ~difference & High;
    }
    // Exact: a lane of the difference is zero exactly where the bytes are
    // equal, and adding 0x7F to its low seven bits carries into the eighth
    // for any other value, never into the next lane. Most words hold no
    // equal lane or one, which the quicker test above tells alone.
    static void Equal(Hits& out, const Vector& a, const Vector& b)
    {
        MayEqual(out, a, b);
        if (out != 0) {
            std::uint64_t difference = a ^ b;
            out = ~(((difference & Low7) + Low7) | difference) & High;
        }
    }
    // Lanes below limit (a splat of at most 0x80): exact in the lowest such
    // lane; one above it may hit as well (the borrow runs into it).
    static void MayBelow(Hits& out, const Vector& bytes, const Vector& limit) { out = (bytes - limit) & ~bytes & High; }
    static void HighLanes(Hits& out, const Vector& bytes) { out = bytes & High; }
    static void Or(Vector& a, const Vector& b) { a |= b; }
    static void Both(Hits& a, const Hits& b) { a &= b; }
    static void Either(Hits& a, const Hits& b) { a |= b; }
    static bool Any(const Hits& hits) { return hits != 0; }
    // The eighth bit of each lane gathered into the low byte: the product
    // puts lane i's bit at 56 + i, and nothing else there.
    static constexpr std::uint64_t Bits(const Hits& hits)
    {
        return hits == 0 ? 0 : ((hits >> 7) * 0x0102040810204080ULL) >> 56;
    }

    // Tests of a whole word, for the short texts and names that are looked
    // at eight bytes at a time without a kernel.
    static constexpr bool AllAscii(std::uint64_t word) { return (word & High) == 0; }
    // All eight from a blank to "~": a byte below a blank borrows when a
    // blank is taken away, one from DEL up carries into its high bit when
    // one is added; either leaves a high bit set.
    static constexpr bool AllPrintableAscii(std::uint64_t word)
    {
        return ((((word - Ones * ' ') & ~word) | word | (word + Ones)) & High) == 0;
    }
    // The lanes from "a" to "z" of an ASCII word: such a byte gets its high
    // bit by adding 0x80 - "a" and not by adding 0x7F - "z".
    static constexpr std::uint64_t LowerAsciiLanes(std::uint64_t word)
    {
        return (word + Ones * (0x80 - 'a')) & ~(word + Ones * (0x7F - 'z')) & High;
    }
};

#if defined(__x86_64__)

// Sixteen bytes (SSE2, which every x86-64 has).
struct Sse2Bytes {
    static constexpr std::size_t Width = 16;
    using Vector = __m128i;
    using Hits = __m128i;
    static void Load(Vector& out, const unsigned char* at)
    {
        out = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void Splat(Vector& out, unsigned char byte) { out = _mm_set1_epi8(static_cast<char>(byte)); }
    static void Equal(Hits& out, const Vector& a, const Vector& b) { out = _mm_cmpeq_epi8(a, b); }
    static void MayEqual(Hits& out, const Vector& a, const Vector& b) { Equal(out, a, b); }
    // Taken as signed, bytes moved by 0x80 compare as unsigned.
    static void MayBelow(Hits& out, const Vector& bytes, const Vector& limit)
    {
        const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80));
        out = _mm_cmplt_epi8(_mm_xor_si128(bytes, shift), _mm_xor_si128(limit, shift));
    }
    static void HighLanes(Hits& out, const Vector& bytes) { out = _mm_cmplt_epi8(bytes, _mm_setzero_si128()); }
    static void Or(Vector& a, const Vector& b) { a = _mm_or_si128(a, b); }
    static void Both(Hits& a, const Hits& b) { a = _mm_and_si128(a, b); }
    static void Either(Hits& a, const Hits& b) { a = _mm_or_si128(a, b); }
    static bool Any(const Hits& hits) { return _mm_movemask_epi8(hits) != 0; }
    static std::uint64_t Bits(const Hits& hits) { return static_cast<std::uint32_t>(_mm_movemask_epi8(hits)); }
};

#define MIRVEL_AVX2 __attribute__((target("avx2")))

// Thirty-two bytes, where the processor has AVX2.
struct Avx2Bytes {
    static constexpr std::size_t Width = 32;
    using Vector = __m256i;
    using Hits = __m256i;
    MIRVEL_AVX2 static void Load(Vector& out, const unsigned char* at)
    {
        out = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    MIRVEL_AVX2 static void Splat(Vector& out, unsigned char byte) { out = _mm256_set1_epi8(static_cast<char>(byte)); }
    MIRVEL_AVX2 static void Equal(Hits& out, const Vector& a, const Vector& b) { out = _mm256_cmpeq_epi8(a, b); }
    MIRVEL_AVX2 static void MayEqual(Hits& out, const Vector& a, const Vector& b) { Equal(out, a, b); }
    MIRVEL_AVX2 static void MayBelow(Hits& out, const Vector& bytes, const Vector& limit)
    {
        const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x80));
        out = _mm256_cmpgt_epi8(_mm256_xor_si256(limit, shift), _mm256_xor_si256(bytes, shift));
    }
    MIRVEL_AVX2 static void HighLanes(Hits& out, const Vector& bytes)
    {
        out = _mm256_cmpgt_epi8(_mm256_setzero_si256(), bytes);
    }
    MIRVEL_AVX2 static void Or(Vector& a, const Vector& b) { a = _mm256_or_si256(a, b); }
    MIRVEL_AVX2 static void Both(Hits& a, const Hits& b) { a = _mm256_and_si256(a, b); }
    MIRVEL_AVX2 static void Either(Hits& a, const Hits& b) { a = _mm256_or_si256(a, b); }
    MIRVEL_AVX2 static bool Any(const Hits& hits) { return _mm256_movemask_epi8(hits) != 0; }
    MIRVEL_AVX2 static std::uint64_t Bits(const Hits& hits)
    {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
    }
};

#define MIRVEL_AVX512 __attribute__((target("avx512bw")))

// Sixty-four bytes, where the processor has AVX-512BW: a compare gives its
// bits at once.
struct Avx512Bytes {
    static constexpr std::size_t Width = 64;
    using Vector = __m512i;
    using Hits = std::uint64_t;
    MIRVEL_AVX512 static void Load(Vector& out, const unsigned char* at) { out = _mm512_loadu_si512(at); }
    MIRVEL_AVX512 static void Splat(Vector& out, unsigned char byte)
    {
        out = _mm512_set1_epi8(static_cast<char>(byte));
    }
    MIRVEL_AVX512 static void Equal(Hits& out, const Vector& a, const Vector& b) { out = _mm512_cmpeq_epi8_mask(a, b); }
    MIRVEL_AVX512 static void MayEqual(Hits& out, const Vector& a, const Vector& b) { Equal(out, a, b); }
    MIRVEL_AVX512 static void MayBelow(Hits& out, const Vector& bytes, const Vector& limit)
    {
        out = _mm512_cmplt_epu8_mask(bytes, limit);
    }
    MIRVEL_AVX512 static void HighLanes(Hits& out, const Vector& bytes) { out = _mm512_movepi8_mask(bytes); }
    MIRVEL_AVX512 static void Or(Vector& a, const Vector& b) { a = _mm512_or_si512(a, b); }
    static void Both(Hits& a, const Hits& b) { a &= b; }
    static void Either(Hits& a, const Hits& b) { a |= b; }
    static bool Any(const Hits& hits) { return hits != 0; }
    static std::uint64_t Bits(const Hits& hits) { return hits; }
};

#endif

#if defined(__aarch64__)

// Sixty-four bytes in four NEON registers (ASIMD, which every aarch64 has):
// NEON has no byte mask instruction, and four registers fold into one
// 64-bit mask in four pairwise additions.
struct NeonBytes {
    static constexpr std::size_t Width = 64;
    using Vector = uint8x16x4_t;
    using Hits = uint8x16x4_t;
    static void Load(Vector& out, const unsigned char* at) { out = vld1q_u8_x4(at); }
    static void Splat(Vector& out, unsigned char byte)
    {
        for (uint8x16_t& lanes : out.val)
            lanes = vdupq_n_u8(byte);
    }
    static void Equal(Hits& out, const Vector& a, const Vector& b)
    {
        for (int i = 0; i < 4; ++i)
            out.val[i] = vceqq_u8(a.val[i], b.val[i]);
    }
    static void MayEqual(Hits& out, const Vector& a, const Vector& b) { Equal(out, a, b); }
    static void Or(Vector& a, const Vector& b)
    {
        for (int i = 0; i < 4; ++i)
            a.val[i] = vorrq_u8(a.val[i], b.val[i]);
    }
    static void MayBelow(Hits& out, const Vector& bytes, const Vector& limit)
    {
        for (int i = 0; i < 4; ++i)
            out.val[i] = vcltq_u8(bytes.val[i], limit.val[i]);
    }
    static void HighLanes(Hits& out, const Vector& bytes)
    {
        for (int i = 0; i < 4; ++i)
            out.val[i] = vcgeq_u8(bytes.val[i], vdupq_n_u8(0x80));
    }
    static void Both(Hits& a, const Hits& b)
    {
        for (int i = 0; i < 4; ++i)
            a.val[i] = vandq_u8(a.val[i], b.val[i]);
    }
    static void Either(Hits& a, const Hits& b)
    {
        for (int i = 0; i < 4; ++i)
            a.val[i] = vorrq_u8(a.val[i], b.val[i]);
    }
    static bool Any(const Hits& hits)
    {
        uint8x16_t all = vorrq_u8(vorrq_u8(hits.val[0], hits.val[1]), vorrq_u8(hits.val[2], hits.val[3]));
        return vmaxvq_u8(all) != 0;
    }
    // Each lane keeps its bit of the byte it will end in; three rounds of
    // pairwise sums gather eight lanes into each byte, in lane order.
    static std::uint64_t Bits(const Hits& hits)
    {
        const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        uint8x16_t first = vpaddq_u8(vandq_u8(hits.val[0], weights), vandq_u8(hits.val[1], weights));
        uint8x16_t second = vpaddq_u8(vandq_u8(hits.val[2], weights), vandq_u8(hits.val[3], weights));
        uint8x16_t all = vpaddq_u8(first, second);
        all = vpaddq_u8(all, all);
        return vgetq_lane_u64(vreinterpretq_u64_u8(all), 0);
    }
};

#endif

static_assert(ByteVector<WordBytes>);
#if defined(__x86_64__)
static_assert(ByteVector<Sse2Bytes> && ByteVector<Avx2Bytes> && ByteVector<Avx512Bytes>);
#endif
#if defined(__aarch64__)
static_assert(ByteVector<NeonBytes>);
#endif

} // namespace mirvel
