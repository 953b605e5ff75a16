// The run-length encoder's inner loops, each a plain loop with an AVX2 form:
// which pixels repeat the one before, its tables filled, and short stretches of
// pixels into file order.

#include "simd/run_length_kernels.h"

#include "simd/avx2.h"
#include "simd/dispatch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace texturen::detail {

namespace {

// Turns a row into repeat bits, fills step tables and copies short pixel runs, picking AVX2 or
// plain code at run time through tga_use_avx2. Each repeat word is computed from the row alone, so
// tga_mark_repeats can leave word 0 and the row's tail to word_plain and hand the words between to
// the AVX2 kernels. The AVX2 fills and literal copies have no scalar tail: they work in whole
// vectors and rely on the slack the caller provides. WORD_PIXELS has to agree with the 64 in
// tga_repeat_words and the width of std::uint64_t.
constexpr std::int64_t WORD_PIXELS = 64;

// The bits of word `w`, pixels 64 w up to 64 w + 63 or the row's end, one at a time.
template <int BPP>
std::uint64_t word_plain(const std::uint8_t* row, std::int64_t count, std::int64_t w) {
    std::uint64_t bits = 0;
    // Pixel 0 has no pixel before it, so word 0 starts at pixel 1 and its bit 0 stays clear.
    const std::int64_t first = w * WORD_PIXELS > 0 ? w * WORD_PIXELS : 1;
    // A word that starts at or beyond `count` gets an empty loop and comes out 0: with 64 pixels
    // there are two words, and word 1 is 0.
    const std::int64_t end = w * WORD_PIXELS + WORD_PIXELS < count ? w * WORD_PIXELS + WORD_PIXELS : count;
    for (std::int64_t k = first; k < end; ++k) {
        const std::uint8_t* pixel = row + k * BPP;
        int differ = 0;
        // XOR leaves a bit wherever the two pixels differ and OR gathers them, so `differ` is 0
        // only if all BPP bytes match.
        for (int c = 0; c < BPP; ++c) differ |= pixel[c] ^ pixel[c - BPP];
        if (differ == 0) bits |= std::uint64_t{1} << (k % WORD_PIXELS);
    }
    return bits;
}

std::uint64_t word_plain(const std::uint8_t* row, std::int64_t count, int bytes_per_pixel, std::int64_t w) {
    switch (bytes_per_pixel) {
        case 1: return word_plain<1>(row, count, w);
        case 3: return word_plain<3>(row, count, w);
        default: return word_plain<4>(row, count, w);
    }
}

#if TEXTUREN_HAVE_AVX2_FORMS

// Each kernel gives one whole word, w >= 1: its loads start a pixel before the
// word's first, and the 3-byte one reads 4 bytes past its last.
__attribute__((target("avx2"))) std::uint64_t word1_avx2(const std::uint8_t* row, std::int64_t w) {
    const std::uint8_t* at = row + w * WORD_PIXELS;
    std::uint64_t bits = 0;
    for (std::ptrdiff_t half = 0; half < 2; ++half) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * half));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * half - 1));
        // The cast to 32 unsigned bits comes before widening: a match in byte 31 makes the int
        // negative, and sign extension would set the whole upper half of the word.
        const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, before)));
        bits |= std::uint64_t{mask} << (32 * half);
    }
    return bits;
}

__attribute__((target("avx2"))) std::uint64_t word4_avx2(const std::uint8_t* row, std::int64_t w) {
    const std::uint8_t* at = row + w * WORD_PIXELS * 4;
    std::uint64_t bits = 0;
    for (std::ptrdiff_t group = 0; group < 8; ++group) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * group));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * group - 4));
        // A match fills its 32-bit lane with ones, and movemask_ps takes one sign bit per lane, so
        // a pixel gives one bit and not four. Pixel 2 of group 3 lands in bit 26.
        const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(here, before)));
        bits |= static_cast<std::uint64_t>(mask) << (8 * group);
    }
    return bits;
}

// Eight 3-byte pixels from `at`, each widened to 4 bytes with a zero on top: two
// 16-byte loads 12 bytes apart, one for each lane, and one shuffle.
__attribute__((target("avx2"))) __m256i widen3(const std::uint8_t* at, __m256i pick) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12));
    // The second load starts at pixel 4, so each lane begins on a pixel and one pattern serves
    // both. The zeroed top byte is equal in both operands, so a 32-bit compare decides on the
    // three colour bytes alone.
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), pick);
}

__attribute__((target("avx2"))) std::uint64_t word3_avx2(const std::uint8_t* row, std::int64_t w) {
    const __m256i pick = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                          -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const std::uint8_t* at = row + w * WORD_PIXELS * 3;
    std::uint64_t bits = 0;
    for (std::ptrdiff_t group = 0; group < 8; ++group) {
        const __m256i here = widen3(at + 24 * group, pick);
        const __m256i before = widen3(at + 24 * group - 3, pick);
        const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(here, before)));
        bits |= static_cast<std::uint64_t>(mask) << (8 * group);
    }
    return bits;
}

// Words 1 up to `end` (whole ones the loads may read beyond), the rest left.
__attribute__((target("avx2"))) std::int64_t mark_avx2(const std::uint8_t* row, std::int64_t count, int bytes_per_pixel,
                                                       std::uint64_t* repeats) {
    // The 3-byte loads reach 4 bytes, two pixels rounded up, past the word.
    const std::int64_t reach = bytes_per_pixel == 3 ? 2 : 0;
    // Word 0 is left out because its loads would start a pixel before the row.
    std::int64_t w = 1;
    // At 193 pixels of 3 bytes, word 2 ends at 192 but needs 194, so the loop stops and returns 2;
    // at 194 it would be done here.
    for (; (w + 1) * WORD_PIXELS + reach <= count; ++w) {
        repeats[w] = bytes_per_pixel == 1   ? word1_avx2(row, w)
                     : bytes_per_pixel == 3 ? word3_avx2(row, w)
                                            : word4_avx2(row, w);
    }
    return w;
}

// Whole vectors, the last reaching past `count`.
__attribute__((target("avx2"))) void fill32_avx2(std::int32_t* to, std::int64_t count, std::int32_t first,
                                                 std::int32_t step) {
    // Lane n starts at first + n * step, and each round adds 8 * step to every lane. With first 5
    // and step 3 the first vector is 5, 8, up to 26, and the next starts at 29.
    __m256i values =
        _mm256_add_epi32(_mm256_set1_epi32(first),
                         _mm256_mullo_epi32(_mm256_set1_epi32(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i stride = _mm256_set1_epi32(8 * step);
    for (std::int64_t t = 0; t < count; t += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + t), values);
        values = _mm256_add_epi32(values, stride);
    }
}

__attribute__((target("avx2"))) void fill16_avx2(std::int16_t* to, std::int64_t count, std::int16_t first,
                                                 std::int16_t step) {
    __m256i values =
        _mm256_add_epi16(_mm256_set1_epi16(first),
                         _mm256_mullo_epi16(_mm256_set1_epi16(step),
                                            _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)));
    // The product is formed as int and cut to 16 bits; lane additions wrap the same way, so
    // entries agree with the plain loop's cast.
    const __m256i stride = _mm256_set1_epi16(static_cast<std::int16_t>(16 * step));
    for (std::int64_t t = 0; t < count; t += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + t), values);
        values = _mm256_add_epi16(values, stride);
    }
}

#endif

}  // namespace

void mark_repeats(const std::uint8_t* row, std::int64_t count, int bytes_per_pixel, std::uint64_t* repeats) {
    const std::int64_t words = repeat_words(count);
    std::int64_t w = 0;
#if TEXTUREN_HAVE_AVX2_FORMS
    if (use_avx2() && count > 0) {
        repeats[0] = word_plain(row, count, bytes_per_pixel, 0);
        w = mark_avx2(row, count, bytes_per_pixel, repeats);
    }
#endif
    for (; w < words; ++w) repeats[w] = word_plain(row, count, bytes_per_pixel, w);
}

void fill_steps32(std::int32_t* to, std::int64_t count, std::int32_t first, std::int32_t step) {
#if TEXTUREN_HAVE_AVX2_FORMS
    if (use_avx2()) {
        fill32_avx2(to, count, first, step);
        return;
    }
#endif
    for (std::int64_t t = 0; t < count; ++t) to[t] = static_cast<std::int32_t>(first + t * step);
}

void fill_steps16(std::int16_t* to, std::int64_t count, std::int16_t first, std::int16_t step) {
#if TEXTUREN_HAVE_AVX2_FORMS
    if (use_avx2()) {
        fill16_avx2(to, count, first, step);
        return;
    }
#endif
    for (std::int64_t t = 0; t < count; ++t) to[t] = static_cast<std::int16_t>(first + t * step);
}

}  // namespace texturen::detail
