// The colour map's look-up of 8-bit indices with AVX-512 VBMI: per 64 indices and
// channel, two vpermi2b (each looks up one half of the channel's 256-byte plane,
// by the index's low 7 bits) and a blend on the index's top bit; then the three or
// four channel registers interleaved into pixels with vpermi2b and vpermb. About
// 20 instructions for 64 pixels, where the plain loop takes one load and store a
// pixel.

#include "simd/colour_map_lookup.h"

#include "simd/vbmi.h"

#include <cstdint>
#include <cstring>

#if TEXTUREN_HAVE_VBMI_FORMS

#include <immintrin.h>

namespace texturen::detail {

namespace {

// Where each byte of the interleaved pixels comes from: for 3 bytes a pixel, the
// 192 bytes of 64 pixels in three registers, each R or G byte picked from the R
// and G registers together (pick_rg: 0-63 R, 64-127 G), then the B bytes put in
// (b_bytes marks them, pick_b picks them); for 4 bytes, four registers of 16
// pixels, R and G picked as before, B and A from the B and A registers (pick_ba)
// and blended in where ba_bytes says.
struct Picks {
    std::int8_t pick_rg3[3][64], pick_b3[3][64];
    std::uint64_t b_bytes3[3];
    std::int8_t pick_rg4[4][64], pick_ba4[4][64];
    std::uint64_t ba_bytes4[4];
};

constexpr Picks make_picks() {
    Picks p{};
    for (int r = 0; r < 3; ++r) {
        for (int b = 0; b < 64; ++b) {
            const int pixel = (64 * r + b) / 3, channel = (64 * r + b) % 3;
            p.pick_rg3[r][b] = static_cast<std::int8_t>(channel == 1 ? 64 + pixel : pixel);
            p.pick_b3[r][b] = static_cast<std::int8_t>(pixel);
            if (channel == 2) p.b_bytes3[r] |= std::uint64_t{1} << b;
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int b = 0; b < 64; ++b) {
            const int pixel = 16 * r + b / 4, channel = b % 4;
            p.pick_rg4[r][b] = static_cast<std::int8_t>(channel == 1 ? 64 + pixel : pixel);
            p.pick_ba4[r][b] = static_cast<std::int8_t>(channel == 3 ? 64 + pixel : pixel);
            if (channel >= 2) p.ba_bytes4[r] |= std::uint64_t{1} << b;
        }
    }
    return p;
}

alignas(64) constexpr Picks PICKS = make_picks();

TEXTUREN_VBMI_TARGET inline __m512i load(const std::int8_t* at) { return _mm512_loadu_si512(at); }

// One channel of 64 pixels: the plane's halves by the index's low 7 bits, the
// upper half where its top bit is set.
TEXTUREN_VBMI_TARGET inline __m512i channel_of(const __m512i plane[4], __m512i index, __mmask64 upper) {
    const __m512i low = _mm512_permutex2var_epi8(plane[0], index, plane[1]);
    const __m512i high = _mm512_permutex2var_epi8(plane[2], index, plane[3]);
    return _mm512_mask_blend_epi8(upper, low, high);
}

// How many of the map's entries an 8-bit index can reach, from `first` (below 256).
std::uint32_t reach_of(std::uint32_t first, std::uint32_t length) {
    return 256 - first < length ? 256 - first : length;
}

// Whether every index of the span lies in the map: the index less `first`, round
// modulo 256, below the entries an 8-bit index can reach.
TEXTUREN_VBMI_TARGET bool all_in_map(const std::uint8_t* from, std::int64_t count, std::uint32_t first,
                                     std::uint32_t length) {
    if (first >= 256) return count == 0;
    const std::uint32_t reach = reach_of(first, length);
    if (reach == 256) return true;
    const __m512i base = _mm512_set1_epi8(static_cast<char>(first));
    const __m512i limit = _mm512_set1_epi8(static_cast<char>(reach));
    __mmask64 outside = 0;
    for (std::int64_t k = 0; k < count; k += 64) {
        const __mmask64 taken = first_bytes(count - k);
        const __m512i index = _mm512_maskz_loadu_epi8(taken, from + k);
        outside |= _mm512_mask_cmpge_epu8_mask(taken, _mm512_sub_epi8(index, base), limit);
    }
    return outside == 0;
}

// The pixels of 64 indices, OUT_BYTES registers of them.
template <int OUT_BYTES>
TEXTUREN_VBMI_TARGET inline void pixels_of(__m512i out[OUT_BYTES], __m512i index, const __m512i plane[OUT_BYTES][4]) {
    const __mmask64 upper = _mm512_movepi8_mask(index);
    __m512i channel[OUT_BYTES];
    for (std::int64_t c = 0; c < OUT_BYTES; ++c) channel[c] = channel_of(plane[c], index, upper);
    for (std::int64_t r = 0; r < OUT_BYTES; ++r) {
        if constexpr (OUT_BYTES == 3) {
            out[r] = _mm512_permutex2var_epi8(channel[0], load(PICKS.pick_rg3[r]), channel[1]);
            out[r] = _mm512_mask_permutexvar_epi8(out[r], PICKS.b_bytes3[r], load(PICKS.pick_b3[r]), channel[2]);
        } else {
            const __m512i rg = _mm512_permutex2var_epi8(channel[0], load(PICKS.pick_rg4[r]), channel[1]);
            const __m512i ba = _mm512_permutex2var_epi8(channel[2], load(PICKS.pick_ba4[r]), channel[3]);
            out[r] = _mm512_mask_blend_epi8(PICKS.ba_bytes4[r], rg, ba);
        }
    }
}

template <int OUT_BYTES>
TEXTUREN_VBMI_TARGET void look_up(std::uint8_t* to, const std::uint8_t* from, std::int64_t count,
                                  const std::uint8_t* planes) {
    __m512i plane[OUT_BYTES][4];
    for (std::int64_t c = 0; c < OUT_BYTES; ++c) {
        for (std::int64_t h = 0; h < 4; ++h) plane[c][h] = _mm512_loadu_si512(planes + 256 * c + 64 * h);
    }
    __m512i out[OUT_BYTES];
    std::int64_t k = 0;
    for (; k + 64 <= count; k += 64, to += std::int64_t{64} * OUT_BYTES) {
        pixels_of<OUT_BYTES>(out, _mm512_loadu_si512(from + k), plane);
        for (std::int64_t r = 0; r < OUT_BYTES; ++r) _mm512_storeu_si512(to + 64 * r, out[r]);
    }
    if (k == count) return;
    // The last 63 or fewer: masked, so nothing is read or written past the span.
    pixels_of<OUT_BYTES>(out, _mm512_maskz_loadu_epi8(first_bytes(count - k), from + k), plane);
    const std::int64_t bytes = (count - k) * OUT_BYTES;
    for (std::int64_t r = 0; r < OUT_BYTES; ++r) {
        _mm512_mask_storeu_epi8(to + 64 * r, first_bytes(bytes - 64 * r), out[r]);
    }
}

}  // namespace

// The entries laid out by index (zero where none), then each register of 16
// entries narrowed to one channel's 16 bytes at a time.
TEXTUREN_VBMI_TARGET void make_colour_planes(std::uint8_t* planes, const std::uint8_t* entries, std::uint32_t first,
                                             std::uint32_t length) {
    alignas(64) std::uint8_t by_index[PLANE_BYTES] = {};
    if (first < 256) {
        const std::size_t reach = reach_of(first, length);
        std::memcpy(by_index + 4 * static_cast<std::size_t>(first), entries, 4 * reach);
    }
    for (std::int64_t group = 0; group < 16; ++group) {
        const __m512i sixteen = _mm512_load_si512(by_index + 64 * group);
        for (std::int64_t c = 0; c < 4; ++c) {
            // The zero-masked forms: GCC 12 takes the plain ones' undefined
            // source for an uninitialised value.
            constexpr __mmask16 ALL = 0xffff;
            const __m512i shifted = _mm512_maskz_srli_epi32(ALL, sixteen, static_cast<unsigned>(8 * c));
            const __m128i bytes = _mm512_maskz_cvtepi32_epi8(ALL, shifted);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes + 256 * c + 16 * group), bytes);
        }
    }
}

bool look_up_planes(std::uint8_t* to, const std::uint8_t* from, std::int64_t count, const std::uint8_t* planes,
                    std::uint32_t first, std::uint32_t length, int out_bytes) {
    if (!all_in_map(from, count, first, length)) return false;
    if (out_bytes == 3) {
        look_up<3>(to, from, count, planes);
    } else {
        look_up<4>(to, from, count, planes);
    }
    return true;
}

}  // namespace texturen::detail

#endif
