// The red/blue exchange, a plain loop with AVX2 forms for 3 and 4 bytes per pixel,
// and the staging copy.

#include "simd/swap.h"

#include "simd/dispatch.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TGA_HAVE_AVX2_FORMS 1
#endif

namespace {

void swap_plain(std::uint8_t* to, const std::uint8_t* from, std::int64_t size, int bytes_per_pixel) {
    for (std::int64_t i = 0; i + bytes_per_pixel <= size; i += bytes_per_pixel) {
        const std::uint8_t red = from[i];
        const std::uint8_t green = from[i + 1];
        const std::uint8_t blue = from[i + 2];
        to[i] = blue;
        to[i + 1] = green;
        to[i + 2] = red;
        for (int k = 3; k < bytes_per_pixel; ++k) to[i + k] = from[i + k];
    }
}

#if TGA_HAVE_AVX2_FORMS

// Three bytes per pixel: byte k of a pixel takes the byte 2 further on, the same
// byte or the byte 2 back, as k is 0, 1 or 2. AVX2 shuffles cannot move a byte
// across a 16-byte lane, so each 32-byte result comes from two loads 4 bytes
// apart, starting 2 before and 2 after it: every lane of the first holds the
// bytes its result lane needs from 2 before up to its 14th, the second the rest up
// to 2 past its end. One shuffle of each, zeroing what the other supplies, and an
// OR. The pattern repeats every 96 bytes, three results. All loads of a block come
// before its stores, and the bytes a load takes never lie outside its block, which
// keeps the in-place exchange correct.
__attribute__((target("avx2"))) void swap3_avx2(std::uint8_t* to, const std::uint8_t* from, std::int64_t size) {
    constexpr std::int64_t BLOCK = 96;
    // The loads reach 2 bytes before and after their block: the first pixel and the
    // last few go through the plain loop.
    if (size < 3 + BLOCK + 2) {
        swap_plain(to, from, size, 3);
        return;
    }
    swap_plain(to, from, 3, 3);

    // Shuffle patterns for the load from 2 before (early) and from 2 after (late)
    // each of the three results; -1 gives a zero byte.
    alignas(32) std::int8_t early_picks[3][32];
    alignas(32) std::int8_t late_picks[3][32];
    for (int v = 0; v < 3; ++v) {
        for (int j = 0; j < 32; ++j) {
            const int position = 32 * v + j;  // in the block, which starts on a pixel
            const int source = j % 16 + (position % 3 == 0 ? 2 : position % 3 == 1 ? 0 : -2);
            early_picks[v][j] = static_cast<std::int8_t>(source <= 13 ? source + 2 : -1);
            late_picks[v][j] = static_cast<std::int8_t>(source <= 13 ? -1 : source - 2);
        }
    }
    __m256i early_pick[3], late_pick[3];
    for (int v = 0; v < 3; ++v) {
        early_pick[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(early_picks[v]));
        late_pick[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(late_picks[v]));
    }

    std::int64_t i = 3;
    __m256i first_early = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i - 2));
    for (; i + BLOCK + 2 <= size; i += BLOCK) {
        __m256i out[3];
        for (std::int64_t v = 0; v < 3; ++v) {
            const std::uint8_t* at = from + i + 32 * v;
            const __m256i early = v == 0 ? first_early : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 2));
            const __m256i late = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
            out[v] =
                _mm256_or_si256(_mm256_shuffle_epi8(early, early_pick[v]), _mm256_shuffle_epi8(late, late_pick[v]));
        }
        // The next block's first load reaches 2 bytes back into this one. Taken
        // after this block's stores, in place, it would wait for them to drain
        // (a load that partly overlaps a pending store cannot be forwarded), once
        // per block; taken now, it does not.
        if (i + 2 * BLOCK + 2 <= size) {
            first_early = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + BLOCK - 2));
        }
        for (std::int64_t v = 0; v < 3; ++v) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 32 * v), out[v]);
        }
    }
    // Between buffers, the last pixels take one more block, the last whole one that
    // starts on a pixel: it writes some bytes again, with the same values, and
    // spares short spans (the decoder's packets of 128 pixels) a long plain tail.
    if (to != from && size - i >= std::int64_t{3} * 8) {
        i = (size - BLOCK - 2) / 3 * 3;
        for (std::int64_t v = 0; v < 3; ++v) {
            const std::uint8_t* at = from + i + 32 * v;
            const __m256i early = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 2));
            const __m256i late = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(to + i + 32 * v),
                _mm256_or_si256(_mm256_shuffle_epi8(early, early_pick[v]), _mm256_shuffle_epi8(late, late_pick[v])));
        }
        i += BLOCK;
    }
    swap_plain(to + i, from + i, size - i, 3);
}

// Four bytes per pixel: whole pixels fit a lane, so one shuffle per 32 bytes.
__attribute__((target("avx2"))) void swap4_avx2(std::uint8_t* to, const std::uint8_t* from, std::int64_t size) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                           10, 9, 8, 11, 14, 13, 12, 15);
    std::int64_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_shuffle_epi8(a, order));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 32), _mm256_shuffle_epi8(b, order));
    }
    swap_plain(to + i, from + i, size - i, 4);
}

// Loads before stores, unaligned, 64 bytes at a time: no slow case at any distance.
__attribute__((target("avx2"))) void copy_avx2(std::uint8_t* to, const std::uint8_t* from, std::int64_t size) {
    std::int64_t i = 0;
    for (; i + 64 <= size; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 32), b);
    }
    std::memcpy(to + i, from + i, static_cast<std::size_t>(size - i));
}

#endif

}  // namespace

void tga_swap_red_blue(std::uint8_t* to, const std::uint8_t* from, std::int64_t size, int bytes_per_pixel) {
#if TGA_HAVE_AVX2_FORMS
    if (bytes_per_pixel == 3 && tga_use_avx2()) {
        swap3_avx2(to, from, size);
        return;
    }
    if (bytes_per_pixel == 4 && tga_use_avx2()) {
        swap4_avx2(to, from, size);
        return;
    }
#endif
    swap_plain(to, from, size, bytes_per_pixel);
}

void tga_copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::int64_t size) {
#if TGA_HAVE_AVX2_FORMS
    if (tga_use_avx2()) {
        copy_avx2(to, from, size);
        return;
    }
#endif
    std::memcpy(to, from, static_cast<std::size_t>(size));
}
