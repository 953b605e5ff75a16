// Short run-length packets: a plain form, and SSSE3 shuffles (behind the AVX2
// dispatch) for 3 and 4 bytes a pixel.

#include "tga_packets.h"

#include "tga_dispatch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TGA_HAVE_SHUFFLE_FORMS 1
#endif

namespace {

constexpr int MOST_PIXELS = 16;

// The loop that both forms share: a packet is taken when it fits (see the header);
// `put_run` and `put_raw` write it.
template <int B, typename Run, typename Raw>
inline std::size_t packets_with(const std::uint8_t* in, std::size_t in_size, std::uint8_t* to, std::int64_t pixels_left,
                                std::int64_t write_room, std::int64_t* pixels_done, Run put_run, Raw put_raw) {
    std::size_t at = 0;
    std::int64_t done = 0;
    // Room for the last packet's reads and writes: both shrink as packets go.
    while (at + TGA_PACKET_READ_BYTES <= in_size && TGA_PACKET_WRITE_BYTES <= write_room) {
        const std::uint8_t packet = in[at];
        const int count = (packet & 0x7f) + 1;
        if (count > MOST_PIXELS || count > pixels_left) break;
        if (packet & 0x80) {
            put_run(to, in + at + 1);
            at += 1 + B;
        } else {
            put_raw(to, in + at + 1, count);
            at += 1 + static_cast<std::size_t>(count) * B;
        }
        to += count * B;
        write_room -= count * B;
        pixels_left -= count;
        done += count;
    }
    *pixels_done = done;
    return at;
}

// Grey: 16 bytes either way, which the compiler makes one store.
std::size_t packets1(const std::uint8_t* in, std::size_t in_size, std::uint8_t* to, std::int64_t pixels_left,
                     std::int64_t write_room, std::int64_t* pixels_done) {
    return packets_with<1>(
        in, in_size, to, pixels_left, write_room, pixels_done,
        [](std::uint8_t* out, const std::uint8_t* pixel) { std::memset(out, pixel[0], MOST_PIXELS); },
        [](std::uint8_t* out, const std::uint8_t* from, int) { std::memcpy(out, from, MOST_PIXELS); });
}

// The plain form for 3 and 4 bytes: byte by byte, exactly the packet's own pixels.
template <int B>
std::size_t packets_plain(const std::uint8_t* in, std::size_t in_size, std::uint8_t* to, std::int64_t pixels_left,
                          std::int64_t write_room, std::int64_t* pixels_done) {
    auto put = [](std::uint8_t* out, const std::uint8_t* pixel) {
        out[0] = pixel[2];
        out[1] = pixel[1];
        out[2] = pixel[0];
        if (B == 4) out[3] = pixel[3];
    };
    return packets_with<B>(
        in, in_size, to, pixels_left, write_room, pixels_done,
        [put](std::uint8_t* out, const std::uint8_t* pixel) {
            std::uint8_t result[4];
            put(result, pixel);
            for (int k = 0; k < MOST_PIXELS; ++k) std::memcpy(out + B * k, result, B);
        },
        [put](std::uint8_t* out, const std::uint8_t* from, int count) {
            for (int k = 0; k < count; ++k) put(out + B * k, from + B * k);
        });
}

#if TGA_HAVE_SHUFFLE_FORMS

// Three bytes a pixel: each 16-byte load takes 4 whole pixels (12 bytes) and its
// store puts them 12 bytes on from the last, so four of each cover 16 pixels; the
// 4 bytes past each store's pixels are written again by the next one. A run is the
// pixel repeated across three stores, each from its own pattern of picks.
__attribute__((target("avx2"), flatten)) std::size_t packets3_shuffle(const std::uint8_t* in, std::size_t in_size,
                                                                      std::uint8_t* to, std::int64_t pixels_left,
                                                                      std::int64_t write_room,
                                                                      std::int64_t* pixels_done) {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    const __m128i run0 = _mm_setr_epi8(2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2);
    const __m128i run1 = _mm_setr_epi8(1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1);
    const __m128i run2 = _mm_setr_epi8(0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0);
    return packets_with<3>(
        in, in_size, to, pixels_left, write_room, pixels_done,
        [=](std::uint8_t * out, const std::uint8_t* pixel) __attribute__((target("avx2"))) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(p, run0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(p, run1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(p, run2));
        },
        [=](std::uint8_t * out, const std::uint8_t* from, int) __attribute__((target("avx2"))) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 12));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 24));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 36));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(a, swap));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_shuffle_epi8(b, swap));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm_shuffle_epi8(c, swap));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 36), _mm_shuffle_epi8(d, swap));
        });
}

// Four bytes a pixel: whole pixels in every lane.
__attribute__((target("avx2"), flatten)) std::size_t packets4_shuffle(const std::uint8_t* in, std::size_t in_size,
                                                                      std::uint8_t* to, std::int64_t pixels_left,
                                                                      std::int64_t write_room,
                                                                      std::int64_t* pixels_done) {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    return packets_with<4>(
        in, in_size, to, pixels_left, write_room, pixels_done,
        [=](std::uint8_t * out, const std::uint8_t* pixel) __attribute__((target("avx2"))) {
            std::uint32_t value;
            std::memcpy(&value, pixel, 4);
            const __m128i p = _mm_shuffle_epi8(_mm_set1_epi32(static_cast<int>(value)), swap);
            for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), p);
        },
        [=](std::uint8_t * out, const std::uint8_t* from, int) __attribute__((target("avx2"))) {
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * k));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), _mm_shuffle_epi8(v, swap));
            }
        });
}

#endif

}  // namespace

std::size_t tga_short_packets(int bytes_per_pixel, const std::uint8_t* in, std::size_t in_size, std::uint8_t* to,
                              std::int64_t pixels_left, std::int64_t write_room, std::int64_t* pixels_done) {
    switch (bytes_per_pixel) {
        case 1: return packets1(in, in_size, to, pixels_left, write_room, pixels_done);
        case 3:
#if TGA_HAVE_SHUFFLE_FORMS
            if (tga_use_avx2()) return packets3_shuffle(in, in_size, to, pixels_left, write_room, pixels_done);
#endif
            return packets_plain<3>(in, in_size, to, pixels_left, write_room, pixels_done);
        default:
#if TGA_HAVE_SHUFFLE_FORMS
            if (tga_use_avx2()) return packets4_shuffle(in, in_size, to, pixels_left, write_room, pixels_done);
#endif
            return packets_plain<4>(in, in_size, to, pixels_left, write_room, pixels_done);
    }
}
