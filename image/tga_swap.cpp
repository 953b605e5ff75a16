// The red/blue exchange, a plain loop with AVX2 forms for 3 and 4 bytes per pixel,
// and the staging copy.

#include "tga_swap.h"

#include "tga_dispatch.h"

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
// byte or the byte 2 back, as k is 0, 1 or 2. So each 32-byte result is a blend of
// three loads, 2 bytes apart, and no byte has to cross a 16-byte lane (which AVX2
// shuffles cannot do). The pattern repeats every 96 bytes, three vectors. All loads
// of a block come before its stores, and the lanes a load takes never reach outside
// its block, which keeps the in-place exchange correct.
__attribute__((target("avx2"))) void swap3_avx2(std::uint8_t* to, const std::uint8_t* from,
                                                 std::int64_t size) {
    constexpr std::int64_t BLOCK = 96;
    // The loads reach 2 bytes before and after their block: the first pixel and the
    // last few go through the plain loop.
    if (size < 3 + BLOCK + 2) {
        swap_plain(to, from, size, 3);
        return;
    }
    swap_plain(to, from, 3, 3);

    alignas(32) std::uint8_t keeps[BLOCK];  // bytes that stay where they are (green)
    alignas(32) std::uint8_t takes_back[BLOCK];  // bytes that take the one 2 back (red)
    for (int j = 0; j < BLOCK; ++j) {
        keeps[j] = j % 3 == 1 ? 0x80 : 0;
        takes_back[j] = j % 3 == 2 ? 0x80 : 0;
    }
    __m256i keep[3], back[3];
    for (int v = 0; v < 3; ++v) {
        keep[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(keeps + 32 * v));
        back[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(takes_back + 32 * v));
    }

    std::int64_t i = 3;
    for (; i + BLOCK + 2 <= size; i += BLOCK) {
        __m256i out[3];
        for (int v = 0; v < 3; ++v) {
            const std::uint8_t* at = from + i + 32 * v;
            const __m256i ahead = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
            const __m256i same = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            const __m256i behind = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 2));
            out[v] = _mm256_blendv_epi8(_mm256_blendv_epi8(ahead, same, keep[v]), behind, back[v]);
        }
        for (int v = 0; v < 3; ++v) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 32 * v), out[v]);
        }
    }
    swap_plain(to + i, from + i, size - i, 3);
}

// Four bytes per pixel: whole pixels fit a lane, so one shuffle per 32 bytes.
__attribute__((target("avx2"))) void swap4_avx2(std::uint8_t* to, const std::uint8_t* from,
                                                 std::int64_t size) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,
                                           2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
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
__attribute__((target("avx2"))) void copy_avx2(std::uint8_t* to, const std::uint8_t* from,
                                                std::int64_t size) {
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

void tga_swap_red_blue(std::uint8_t* to, const std::uint8_t* from, std::int64_t size,
                       int bytes_per_pixel) {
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
