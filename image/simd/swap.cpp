// The red/blue exchange, a plain loop with AVX2 forms for 3 and 4 bytes per pixel
// and an AVX-512 VBMI form for 3; its quick form for short stretches that may run
// past them (the run-length encoder's literal packets); and the staging copy.

#include "simd/swap.h"

#include "simd/avx2.h"
#include "simd/dispatch.h"
#include "simd/vbmi.h"

#include <cstdint>
#include <cstring>

namespace texturen::detail {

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

#if TEXTUREN_HAVE_AVX2_FORMS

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

#if TEXTUREN_HAVE_VBMI_FORMS

// Three bytes per pixel with vpermb, which moves bytes across the whole register:
// 64 pixels, 192 bytes, are three loads and three stores that never overlap one
// another. A result register takes its bytes from the register at its place and
// the 2 bytes over each border, so from two loads (vpermi2b), the middle one from
// all three (a vpermb adds the one byte past its pair). All loads of a block come
// before its stores, which keeps the in-place exchange correct; the last block is
// masked to the whole pixels left, so nothing past them is read or written.
struct Swap3Picks {
    // Each result's bytes from a pair of registers: the first two results' from
    // registers 0 and 1, the last one's from 1 and 2.
    std::int8_t pick[3][64];
    std::int8_t pick_third[64];  // the middle result's bytes from the third register
    std::uint64_t third_bytes;   // which bytes those are
};

constexpr Swap3Picks make_swap3_picks() {
    Swap3Picks p{};
    for (int r = 0; r < 3; ++r) {
        for (int b = 0; b < 64; ++b) {
            const int at = 64 * r + b;
            const int source = at + (at % 3 == 0 ? 2 : at % 3 == 2 ? -2 : 0);
            const int pair_start = r == 0 ? 0 : 64 * (r - 1);
            if (r == 1 && source >= 128) {
                p.pick_third[b] = static_cast<std::int8_t>(source - 128);
                p.third_bytes |= std::uint64_t{1} << b;
            } else {
                p.pick[r][b] = static_cast<std::int8_t>(source - pair_start);
            }
        }
    }
    return p;
}

constexpr Swap3Picks SWAP3_PICKS = make_swap3_picks();

// The three results of a block from its three registers.
struct Swap3Block {
    __m512i out[3];
};

TEXTUREN_VBMI_TARGET inline Swap3Block swap3_block(const __m512i in[3], const __m512i pick[3], __m512i pick_third) {
    Swap3Block b;
    b.out[0] = _mm512_permutex2var_epi8(in[0], pick[0], in[1]);
    b.out[1] = _mm512_permutex2var_epi8(in[0], pick[1], in[1]);
    b.out[1] = _mm512_mask_permutexvar_epi8(b.out[1], SWAP3_PICKS.third_bytes, pick_third, in[2]);
    b.out[2] = _mm512_permutex2var_epi8(in[1], pick[2], in[2]);
    return b;
}

TEXTUREN_VBMI_TARGET void swap3_vbmi(std::uint8_t* to, const std::uint8_t* from, std::int64_t size) {
    constexpr std::int64_t BLOCK = 192;
    __m512i pick[3];
    for (std::int64_t r = 0; r < 3; ++r) pick[r] = _mm512_loadu_si512(SWAP3_PICKS.pick[r]);
    const __m512i pick_third = _mm512_loadu_si512(SWAP3_PICKS.pick_third);
    const std::int64_t whole = size / 3 * 3;
    std::int64_t i = 0;
    for (; i + BLOCK <= whole; i += BLOCK) {
        __m512i in[3];
        for (std::int64_t r = 0; r < 3; ++r) in[r] = _mm512_loadu_si512(from + i + 64 * r);
        const Swap3Block b = swap3_block(in, pick, pick_third);
        for (std::int64_t r = 0; r < 3; ++r) _mm512_storeu_si512(to + i + 64 * r, b.out[r]);
    }
    if (i == whole) return;
    __mmask64 taken[3];
    __m512i in[3];
    for (std::int64_t r = 0; r < 3; ++r) {
        taken[r] = first_bytes(whole - i - 64 * r);
        in[r] = _mm512_maskz_loadu_epi8(taken[r], from + i + 64 * r);
    }
    const Swap3Block b = swap3_block(in, pick, pick_third);
    for (std::int64_t r = 0; r < 3; ++r) _mm512_mask_storeu_epi8(to + i + 64 * r, taken[r], b.out[r]);
}

#endif

#if TEXTUREN_HAVE_AVX2_FORMS

// 3 bytes: five pixels a 16-byte shuffle, the 16th byte left as it was.
__attribute__((target("avx2"))) void literal3_avx2(std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    for (std::int64_t k = 0; k < count; k += 5) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 3 * k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * k), _mm_shuffle_epi8(pixels, order));
    }
}

__attribute__((target("avx2"))) void literal4_avx2(std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                           10, 9, 8, 11, 14, 13, 12, 15);
    for (std::int64_t k = 0; k < count; k += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * k), _mm256_shuffle_epi8(pixels, order));
    }
}

__attribute__((target("avx2"))) void literal1_avx2(std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
    for (std::int64_t k = 0; k < count; k += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + k),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + k)));
    }
}

#endif

void literal1_plain(std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
    std::memcpy(to, from, static_cast<std::size_t>(count));
}
void literal3_plain(std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
    swap_red_blue(to, from, count * 3, 3);
}
void literal4_plain(std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
    swap_red_blue(to, from, count * 4, 4);
}

}  // namespace

void swap_red_blue(std::uint8_t* to, const std::uint8_t* from, std::int64_t size, int bytes_per_pixel) {
#if TEXTUREN_HAVE_VBMI_FORMS
    if (bytes_per_pixel == 3 && use_vbmi()) {
        swap3_vbmi(to, from, size);
        return;
    }
#endif
#if TEXTUREN_HAVE_AVX2_FORMS
    if (bytes_per_pixel == 3 && use_avx2()) {
        swap3_avx2(to, from, size);
        return;
    }
    if (bytes_per_pixel == 4 && use_avx2()) {
        swap4_avx2(to, from, size);
        return;
    }
#endif
    swap_plain(to, from, size, bytes_per_pixel);
}

void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::int64_t size) {
#if TEXTUREN_HAVE_AVX2_FORMS
    if (use_avx2()) {
        copy_avx2(to, from, size);
        return;
    }
#endif
    std::memcpy(to, from, static_cast<std::size_t>(size));
}

LiteralCopy literal_copy(int bytes_per_pixel) {
#if TEXTUREN_HAVE_AVX2_FORMS
    if (use_avx2()) return bytes_per_pixel == 1 ? literal1_avx2 : bytes_per_pixel == 3 ? literal3_avx2 : literal4_avx2;
#endif
    return bytes_per_pixel == 1 ? literal1_plain : bytes_per_pixel == 3 ? literal3_plain : literal4_plain;
}

}  // namespace texturen::detail
