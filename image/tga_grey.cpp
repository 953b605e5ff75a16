// Grey-scale conversion: tga_to_grey.
//
// This file is compiled without floating-point contraction: a fused multiply-add
// rounds once where the formula rounds twice, and that turns (7, 7, 7) into 6.
//
// The AVX2 form is the formula itself, four pixels to a register: the same double
// products and sums in the same order, each rounded on its own, and the same
// truncation, so its results are the plain loop's bit for bit (the tests compare
// the two for every R, G, B triple), only several times sooner.

#include "tga.h"
#include "tga_dispatch.h"
#include "tga_memory.h"

#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TGA_HAVE_AVX2_FORMS 1
#endif

namespace {

constexpr double RED_WEIGHT = 0.30;
constexpr double GREEN_WEIGHT = 0.59;
constexpr double BLUE_WEIGHT = 0.11;

void grey_plain(std::uint8_t* grey, const std::uint8_t* pixel, std::int64_t count, int bytes_per_pixel) {
    for (std::int64_t i = 0; i < count; ++i, pixel += bytes_per_pixel) {
        const double g = (RED_WEIGHT * pixel[0] + GREEN_WEIGHT * pixel[1]) + BLUE_WEIGHT * pixel[2];
        grey[i] = static_cast<std::uint8_t>(g);  // truncates toward zero
    }
}

#if TGA_HAVE_AVX2_FORMS

// Eight pixels per step: one 32-byte load holds them (at 3 bytes per pixel, after
// moving pixels 4 to 7 into the upper lane), shuffles spread R, G and B into 32-bit
// integers, which convert exactly to doubles.
__attribute__((target("avx2"))) void grey_avx2(std::uint8_t* grey, const std::uint8_t* pixels,
                                                std::int64_t count, int bytes_per_pixel) {
    const bool three = bytes_per_pixel == 3;
    // Shuffles that put byte c (0 R, 1 G, 2 B) of each of a lane's four pixels into
    // the low byte of a 32-bit integer; -1 gives the zero bytes above it.
    alignas(32) std::int8_t picks[3][32];
    for (int c = 0; c < 3; ++c) {
        for (int j = 0; j < 32; ++j) {
            picks[c][j] = static_cast<std::int8_t>(j % 4 == 0 ? c + (j % 16) / 4 * bytes_per_pixel : -1);
        }
    }
    const __m256i red = _mm256_load_si256(reinterpret_cast<const __m256i*>(picks[0]));
    const __m256i green = _mm256_load_si256(reinterpret_cast<const __m256i*>(picks[1]));
    const __m256i blue = _mm256_load_si256(reinterpret_cast<const __m256i*>(picks[2]));
    // Pixels 0-3 stay in the lower lane, pixels 4-7 (bytes 12 to 23) go up.
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256d red_weight = _mm256_set1_pd(RED_WEIGHT);
    const __m256d green_weight = _mm256_set1_pd(GREEN_WEIGHT);
    const __m256d blue_weight = _mm256_set1_pd(BLUE_WEIGHT);

    const std::int64_t bytes = count * bytes_per_pixel;
    std::int64_t i = 0;
    for (; i * bytes_per_pixel + 32 <= bytes; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i * bytes_per_pixel));
        if (three) v = _mm256_permutevar8x32_epi32(v, spread);
        const __m256i r = _mm256_shuffle_epi8(v, red);
        const __m256i g = _mm256_shuffle_epi8(v, green);
        const __m256i b = _mm256_shuffle_epi8(v, blue);
        __m128i truncated[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i r4 = half ? _mm256_extracti128_si256(r, 1) : _mm256_castsi256_si128(r);
            const __m128i g4 = half ? _mm256_extracti128_si256(g, 1) : _mm256_castsi256_si128(g);
            const __m128i b4 = half ? _mm256_extracti128_si256(b, 1) : _mm256_castsi256_si128(b);
            const __m256d sum = _mm256_add_pd(
                _mm256_add_pd(_mm256_mul_pd(red_weight, _mm256_cvtepi32_pd(r4)),
                              _mm256_mul_pd(green_weight, _mm256_cvtepi32_pd(g4))),
                _mm256_mul_pd(blue_weight, _mm256_cvtepi32_pd(b4)));
            truncated[half] = _mm256_cvttpd_epi32(sum);
        }
        const __m128i words = _mm_packus_epi32(truncated[0], truncated[1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grey + i), _mm_packus_epi16(words, words));
    }
    grey_plain(grey + i, pixels + i * bytes_per_pixel, count - i, bytes_per_pixel);
}

#endif

}  // namespace

void tga_to_grey(TgaImage* image) {
    if (!image || image->bits_per_pixel == 8 || !image->pixels) return;
    const int bytes_per_pixel = image->bits_per_pixel / 8;
    // Fewer than three bytes per pixel hold no R, G and B to weigh.
    if (bytes_per_pixel < 3 || image->width < 0 || image->height < 0) return;
    const std::int64_t count = static_cast<std::int64_t>(image->width) * image->height;
    std::uint8_t* grey = tga_alloc_pixels(count);
    if (!grey) return;
#if TGA_HAVE_AVX2_FORMS
    if ((bytes_per_pixel == 3 || bytes_per_pixel == 4) && tga_use_avx2()) {
        grey_avx2(grey, image->pixels, count, bytes_per_pixel);
    } else {
        grey_plain(grey, image->pixels, count, bytes_per_pixel);
    }
#else
    grey_plain(grey, image->pixels, count, bytes_per_pixel);
#endif
    std::free(image->pixels);
    image->pixels = grey;
    image->bits_per_pixel = 8;
    image->image_type = 3;
}
