// Short run-length packets: a plain form, and SSSE3/SSE4.1 shuffles (behind the
// AVX2 dispatch).

#include "simd/short_packets.h"

#include "simd/avx2.h"
#include "simd/dispatch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace texturen::detail {

namespace {

constexpr int MOST_PIXELS = 16;

// The loop that both forms share: a packet is taken when it fits (see the header);
// `write_run` and `write_raw` write it.
template <int B, typename Run, typename Raw>
inline std::size_t packets_with(const std::uint8_t* in, std::size_t in_size, std::uint8_t* to, std::int64_t pixels_left,
                                std::int64_t write_room, std::int64_t* pixels_done, Run write_run, Raw write_raw) {
    std::size_t at = 0;
    std::int64_t done = 0;
    // Room for the last packet's reads and writes: both shrink as packets go.
    while (at + PACKET_READ_BYTES <= in_size && PACKET_WRITE_BYTES <= write_room) {
        const std::uint8_t packet = in[at];
        const int count = (packet & 0x7f) + 1;
        if (count > MOST_PIXELS || count > pixels_left) break;
        if (packet & 0x80) {
            write_run(to, in + at + 1);
            at += 1 + B;
        } else {
            write_raw(to, in + at + 1, count);
            at += 1 + static_cast<std::size_t>(count) * B;
        }
        to += static_cast<std::ptrdiff_t>(count) * B;
        write_room -= static_cast<std::int64_t>(count) * B;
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
            for (int k = 0; k < MOST_PIXELS; ++k) std::memcpy(out + static_cast<std::ptrdiff_t>(B) * k, result, B);
        },
        [put](std::uint8_t* out, const std::uint8_t* from, int count) {
            for (int k = 0; k < count; ++k)
                put(out + static_cast<std::ptrdiff_t>(B) * k, from + static_cast<std::ptrdiff_t>(B) * k);
        });
}

#if TEXTUREN_HAVE_AVX2_FORMS

// One 16-byte shuffle per store, without a branch on the packet's kind (half the
// packets are runs, in no order a predictor could learn): a raw packet's stores
// take their pixels from consecutive loads and put them in memory order, a run's
// stores all load its one pixel and repeat it. Three bytes a pixel: each load takes
// 4 whole pixels (12 bytes) and its store puts them 12 bytes on from the last, so
// four of each cover 16 pixels, the 4 bytes past each store's pixels written again
// by the next; a pattern that starts on a pixel repeats every 12 bytes, so a run
// needs just the one. Four bytes: whole pixels in every lane. Grey: one store.
template <int B>
__attribute__((target("avx2"))) std::size_t packets_shuffle(const std::uint8_t* in, std::size_t in_size,
                                                            std::uint8_t* to, std::int64_t pixels_left,
                                                            std::int64_t write_room, std::int64_t* pixels_done) {
    constexpr int STEP = B == 3 ? 12 : 16;  // bytes of pixels per store
    constexpr int STORES = B == 1 ? 1 : 4;
    const __m128i raw_pick = B == 1   ? _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
                             : B == 3 ? _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15)
                                      : _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const __m128i run_pick = B == 1   ? _mm_setzero_si128()
                             : B == 3 ? _mm_setr_epi8(2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2)
                                      : _mm_setr_epi8(2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3);
    // The packets form one chain, each found from the count byte of the one
    // before, so that step is kept short: the load, a maximum and an address sum.
    // The other limits are plain pointer comparisons beside the chain, and the
    // pixels done follow from where the writing ended.
    *pixels_done = 0;
    if (in_size < PACKET_READ_BYTES || write_room < PACKET_WRITE_BYTES) return 0;
    const std::uint8_t* at = in;
    const std::uint8_t* const last = in + in_size - PACKET_READ_BYTES;
    std::uint8_t* const first = to;
    std::uint8_t* const room_last = to + (write_room - PACKET_WRITE_BYTES);
    std::uint8_t* const end = to + pixels_left * B;
    while (at <= last && to <= room_last) {
        // The count byte read as signed: its top bit, a run's, makes it negative.
        const std::int64_t packet = static_cast<std::int8_t>(*at);  // NOLINT(bugprone-signed-char-misuse)
        const std::int64_t count = (packet & 0x7f) + 1;
        std::uint8_t* const next_to = to + count * B;
        if (count > MOST_PIXELS || next_to > end) break;
        // All ones for a raw packet, in integers: a branch would miss on half the packets.
        const unsigned raw = -static_cast<unsigned>(packet >= 0);
        const __m128i pick = _mm_blendv_epi8(run_pick, raw_pick, _mm_set1_epi32(static_cast<int>(raw)));
        const std::size_t stride = STEP & raw;
        const std::uint8_t* from = at + 1;
        for (int k = 0; k < STORES; ++k) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k * stride));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + static_cast<std::ptrdiff_t>(k) * STEP),
                             _mm_shuffle_epi8(pixels, pick));
        }
        const std::int64_t raw_more = packet > 0 ? packet : 0;  // a raw packet's pixels after its first
        at += (1 + B) + B * raw_more;
        to = next_to;
    }
    *pixels_done = (to - first) / B;
    return static_cast<std::size_t>(at - in);
}

#endif

}  // namespace

std::size_t decode_short_packets(int bytes_per_pixel, const std::uint8_t* in, std::size_t in_size, std::uint8_t* to,
                                 std::int64_t pixels_left, std::int64_t write_room, std::int64_t* pixels_done) {
    switch (bytes_per_pixel) {
        case 1:
#if TEXTUREN_HAVE_AVX2_FORMS
            if (use_avx2()) return packets_shuffle<1>(in, in_size, to, pixels_left, write_room, pixels_done);
#endif
            return packets1(in, in_size, to, pixels_left, write_room, pixels_done);
        case 3:
#if TEXTUREN_HAVE_AVX2_FORMS
            if (use_avx2()) return packets_shuffle<3>(in, in_size, to, pixels_left, write_room, pixels_done);
#endif
            return packets_plain<3>(in, in_size, to, pixels_left, write_room, pixels_done);
        default:
#if TEXTUREN_HAVE_AVX2_FORMS
            if (use_avx2()) return packets_shuffle<4>(in, in_size, to, pixels_left, write_room, pixels_done);
#endif
            return packets_plain<4>(in, in_size, to, pixels_left, write_room, pixels_done);
    }
}

}  // namespace texturen::detail
