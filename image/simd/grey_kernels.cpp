// The grey-scale formula over a run of pixels: the plain loop and its AVX2 form.
//
// The formula rounds each product and each sum on its own. A fused multiply-add
// rounds once where it rounds twice, which turns (7, 7, 7) into 6, and compilers
// fuse a * b + c on their own wherever the processor has the instruction (GCC does
// by default, in every language mode, on arm64 and s390x, and on x86-64 with FMA
// enabled). So the plain loop never multiplies: the products come from three
// tables of 256 values, each entry one product rounded to double, and the loop only
// adds what it loads, which nothing can fuse. The results therefore do not depend
// on the compiler's flags, and the file can go into any build as it is.
//
// The AVX2 form is the formula itself, four pixels to a register: the same double
// products and sums in the same order, each rounded on its own, and the same
// truncation, so its results are the plain loop's bit for bit (the tests compare
// the two for every R, G, B triple), only sooner.

#include "simd/grey_kernels.h"

#include "simd/avx2.h"
#include "simd/dispatch.h"

#include <cstdint>

namespace texturen::detail {

namespace {

constexpr double RED_WEIGHT = 0.30;
constexpr double GREEN_WEIGHT = 0.59;
constexpr double BLUE_WEIGHT = 0.11;

// weight * value for every byte value of each channel, computed by the compiler:
// a lone product, rounded once to double, as the formula rounds it.
struct Products {
    double red[256];
    double green[256];
    double blue[256];
};

constexpr Products make_products() {
    Products products{};
    for (int value = 0; value < 256; ++value) {
        products.red[value] = RED_WEIGHT * value;
        products.green[value] = GREEN_WEIGHT * value;
        products.blue[value] = BLUE_WEIGHT * value;
    }
    return products;
}

constexpr Products PRODUCTS = make_products();

void grey_plain(std::uint8_t* grey, const std::uint8_t* pixel, std::int64_t count, int bytes_per_pixel) {
    for (std::int64_t i = 0; i < count; ++i, pixel += bytes_per_pixel) {
        const double g = (PRODUCTS.red[pixel[0]] + PRODUCTS.green[pixel[1]]) + PRODUCTS.blue[pixel[2]];
        grey[i] = static_cast<std::uint8_t>(g);  // truncates toward zero
    }
}

#if TEXTUREN_HAVE_AVX2_FORMS

// Eight pixels per step, four to a 16-byte lane, because shuffles stay within
// lanes: at 4 bytes per pixel one 32-byte load, at 3 two 16-byte loads 12 apart.
// The doubles come without a converting instruction, which the loop would wait on:
// a shuffle lays one channel of four pixels into the low bytes of four 64-bit
// lanes, with the exponent bytes of 2^52 above (taken from spare bytes of the
// register, where the alpha or the unused fourth word was), so that each lane
// reads as the double 2^52 + x. One fused multiply-add then gives the formula's
// product: w * (2^52 + x) - w * 2^52 is exactly w * x before its one rounding, so
// the result is w * x rounded once, as the formula rounds it (w * 2^52 is exact,
// a change of exponent). The sums stay separate additions: nothing of the formula
// itself is contracted.
__attribute__((target("avx2,fma"))) void grey_avx2(std::uint8_t* grey, const std::uint8_t* pixels, std::int64_t count,
                                                   int bytes_per_pixel) {
    const bool three = bytes_per_pixel == 3;
    // Where the two exponent bytes of 2^52 (0x30, 0x43) go in each lane: the unused
    // last two bytes at 3 bytes per pixel, the alpha of the first two pixels at 4.
    const int low_exponent = three ? 14 : 3;
    const int high_exponent = three ? 15 : 7;
    alignas(32) std::int8_t exponent_bytes[32] = {};
    alignas(32) std::int8_t exponent_mask[32] = {};
    // picks[c][h]: channel c (0 R, 1 G, 2 B) of the lane's pixels 2h and 2h + 1.
    alignas(32) std::int8_t picks[3][2][32];
    for (int lane = 0; lane < 32; lane += 16) {
        exponent_bytes[lane + low_exponent] = 0x30;
        exponent_bytes[lane + high_exponent] = 0x43;
        exponent_mask[lane + low_exponent] = exponent_mask[lane + high_exponent] = -1;
    }
    for (int c = 0; c < 3; ++c) {
        for (int h = 0; h < 2; ++h) {
            for (int j = 0; j < 32; ++j) {
                const int pixel = 2 * h + (j % 16) / 8;
                const int byte = j % 8;
                int from = -1;  // a zero byte
                if (byte == 0) from = pixel * bytes_per_pixel + c;
                if (byte == 6) from = low_exponent;
                if (byte == 7) from = high_exponent;
                picks[c][h][j] = static_cast<std::int8_t>(from);
            }
        }
    }
    __m256i pick[3][2];
    for (int c = 0; c < 3; ++c) {
        for (int h = 0; h < 2; ++h) pick[c][h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(picks[c][h]));
    }
    const __m256i exponent = _mm256_load_si256(reinterpret_cast<const __m256i*>(exponent_bytes));
    const __m256i exponent_at = _mm256_load_si256(reinterpret_cast<const __m256i*>(exponent_mask));
    const __m256d red_weight = _mm256_set1_pd(RED_WEIGHT);
    const __m256d green_weight = _mm256_set1_pd(GREEN_WEIGHT);
    const __m256d blue_weight = _mm256_set1_pd(BLUE_WEIGHT);
    const __m256d red_unbias = _mm256_set1_pd(-RED_WEIGHT * 4503599627370496.0);
    const __m256d green_unbias = _mm256_set1_pd(-GREEN_WEIGHT * 4503599627370496.0);
    const __m256d blue_unbias = _mm256_set1_pd(-BLUE_WEIGHT * 4503599627370496.0);

    const std::int64_t bytes = count * bytes_per_pixel;
    std::int64_t i = 0;
    for (; i * bytes_per_pixel + 32 <= bytes; i += 8) {
        const std::uint8_t* at = pixels + i * bytes_per_pixel;
        __m256i v = three ? _mm256_inserti128_si256(
                                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), 1)
                          : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        v = _mm256_blendv_epi8(v, exponent, exponent_at);
        // Half h holds pixels 2h, 2h + 1 (lower lane) and 2h + 4, 2h + 5 (upper).
        __m128i truncated[2];
        for (int h = 0; h < 2; ++h) {
            __m256d biased[3];
            for (int c = 0; c < 3; ++c) biased[c] = _mm256_castsi256_pd(_mm256_shuffle_epi8(v, pick[c][h]));
            const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_fmadd_pd(red_weight, biased[0], red_unbias),
                                                            _mm256_fmadd_pd(green_weight, biased[1], green_unbias)),
                                              _mm256_fmadd_pd(blue_weight, biased[2], blue_unbias));
            truncated[h] = _mm256_cvttpd_epi32(sum);
        }
        // {0, 1, 4, 5} and {2, 3, 6, 7} back into pixel order.
        const __m128i low = _mm_unpacklo_epi64(truncated[0], truncated[1]);
        const __m128i high = _mm_unpackhi_epi64(truncated[0], truncated[1]);
        const __m128i words = _mm_packus_epi32(low, high);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grey + i), _mm_packus_epi16(words, words));
    }
    grey_plain(grey + i, pixels + i * bytes_per_pixel, count - i, bytes_per_pixel);
}

#endif

}  // namespace

void grey_pixels(std::uint8_t* grey, const std::uint8_t* pixels, std::int64_t count, int bytes_per_pixel) {
#if TEXTUREN_HAVE_AVX2_FORMS
    if ((bytes_per_pixel == 3 || bytes_per_pixel == 4) && use_avx2()) {
        grey_avx2(grey, pixels, count, bytes_per_pixel);
        return;
    }
#endif
    grey_plain(grey, pixels, count, bytes_per_pixel);
}

}  // namespace texturen::detail
