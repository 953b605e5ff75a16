// Run-length encoding of one row, with the fewest bytes.
//
// Greedy encoders (start a run packet at every repeat, else extend the literal
// packet) waste bytes: a pair of equal 8-bit pixels inside a literal stretch costs
// a count byte more as a run than as literals, and a 129-pixel run costs two run
// packets where a run of 128 and one pixel in the next literal packet cost less.
// Here a dynamic programme over the row finds the cheapest packets:
//   cost[0] = 0
//   cost[i] = min(literal: cost[j] + 1 + (i - j) * bpp   for i - 128 <= j < i,
//                 run:     cost[j] + 1 + bpp             for pixels j..i-1 equal,
//                                                        i - 128 <= j <= i - 2)
// cost never falls as i rises (dropping the last pixel of an encoding never adds a
// byte), so the best run starts as early as it can: at the start of the stretch of
// equal pixels, or 128 pixels back. The best literal start is the least of
// cost[j] - j * bpp over the last 128 positions, kept in a monotone queue. Each
// pixel costs a few comparisons; the packets are then read back from the end.

#include "encode/run_length.h"

#include "simd/swap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_PACKET = 128;
constexpr int WINDOW_RING = 256;  // a power of two above the 128 starts a packet can have
// The scans ask for the picture a page ahead of where they read: the first read
// of a large picture is most of their time.
constexpr int PREFETCH_AHEAD = 4096;

template <int BPP>
bool same_pixel(const std::uint8_t* a, const std::uint8_t* b) {
    if constexpr (BPP == 1) {
        return a[0] == b[0];
    } else {
        // One load each; a 3-byte pixel's fourth byte (the next pixel's first, or
        // the slack behind a row) is masked off, whatever the byte order.
        static constexpr std::uint8_t MASK_BYTES[4] = {0xff, 0xff, 0xff, BPP == 4 ? 0xff : 0};
        std::uint32_t x, y, mask;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        std::memcpy(&mask, MASK_BYTES, 4);
        return ((x ^ y) & mask) == 0;
    }
}

// `count` pixels in file order: 3 and 4 bytes with red and blue exchanged.
template <int BPP>
void put_pixels(std::uint8_t* to, const std::uint8_t* from, std::int64_t count) {
    if constexpr (BPP == 1) {
        std::memcpy(to, from, static_cast<std::size_t>(count));
    } else if (count < 8) {
        for (std::int64_t k = 0; k < count; ++k, to += BPP, from += BPP) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            if (BPP == 4) to[3] = from[3];
        }
    } else {
        tga_swap_red_blue(to, from, count * BPP, BPP);
    }
}

// The scans for where a stretch ends go eight pixels at a time, in 64-bit words
// (a multiple of every pixel size), and leave the last few pixels to the caller's
// pixel-by-pixel loop.
std::uint64_t load64(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// Eight bytes as a word whose low byte is the first, on any processor: where the
// bytes' order within the word matters (equal_pixels), not only whether they differ.
std::uint64_t load64_first_low(const std::uint8_t* bytes) {
    const std::uint64_t word = load64(bytes);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(word);
#else
    return word;
#endif
}

// The top bit of each byte of `word` that is zero, and nothing else.
std::uint64_t zero_bytes(std::uint64_t word) {
    constexpr std::uint64_t LOW7 = 0x7f7f7f7f7f7f7f7full;
    return ~(((word & LOW7) + LOW7) | word | LOW7);
}

// From `from` on, past the pixels equal to pixel `p`, in blocks of eight.
template <int BPP>
std::int64_t end_of_same(const std::uint8_t* row, std::int64_t from, std::int64_t count, std::int64_t p) {
    std::uint8_t repeated[8 * BPP];
    for (int k = 0; k < 8; ++k) std::memcpy(repeated + k * BPP, row + p * BPP, BPP);
    std::uint64_t pattern[BPP];
    for (int w = 0; w < BPP; ++w) pattern[w] = load64(repeated + 8 * w);
    std::int64_t j = from;
    while (j + 8 <= count) {
        __builtin_prefetch(row + j * BPP + PREFETCH_AHEAD);
        std::uint64_t differ = 0;
        for (int w = 0; w < BPP; ++w) differ |= load64(row + j * BPP + std::ptrdiff_t{8} * w) ^ pattern[w];
        if (differ != 0) break;
        j += 8;
    }
    return j;
}

// Bit k set when pixel k of the eight from `a` equals pixel k of the eight from
// `b`: each word's zero bytes of a ^ b gathered into one bit a byte (the multiply
// moves byte k's top bit to bit 56 + k), then a pixel's bits all set.
template <int BPP>
std::uint32_t equal_pixels(const std::uint8_t* a, const std::uint8_t* b) {
    constexpr std::uint64_t GATHER = 0x0102040810204080ull;
    std::uint32_t equal_bytes = 0;  // bit k * BPP + c: byte c of pixel k
    for (int w = 0; w < BPP; ++w) {
        const std::uint64_t zeros =
            zero_bytes(load64_first_low(a + std::ptrdiff_t{8} * w) ^ load64_first_low(b + std::ptrdiff_t{8} * w));
        equal_bytes |= static_cast<std::uint32_t>(((zeros >> 7) * GATHER) >> 56) << (8 * w);
    }
    if constexpr (BPP == 1) {
        return equal_bytes;
    } else if constexpr (BPP == 3) {
        return equal_bytes & (equal_bytes >> 1) & (equal_bytes >> 2) & 0x249249u;
    } else {
        return equal_bytes & (equal_bytes >> 1) & (equal_bytes >> 2) & (equal_bytes >> 3) & 0x11111111u;
    }
}

// From `from` on, past pixels none of which equals its successor, eight at a time,
// to the first that does.
template <int BPP>
std::int64_t next_repeat(const std::uint8_t* row, std::int64_t from, std::int64_t count) {
    std::int64_t r = from;
    while (r + 9 <= count) {
        __builtin_prefetch(row + r * BPP + PREFETCH_AHEAD);
        const std::uint32_t equal = equal_pixels<BPP>(row + r * BPP, row + (r + 1) * BPP);
        if (equal != 0) return r + __builtin_ctz(equal) / BPP;
        r += 8;
    }
    return r;
}

// The monotone queue of literal-packet starts: positions j whose cost[j] - j * BPP
// rise from the front, the latest of equal ones kept.
template <int BPP>
struct Window {
    std::int32_t* ring;
    const std::int32_t* cost;
    std::int64_t head = 0, tail = 0;  // ring[head & MASK] .. ring[(tail - 1) & MASK]
    static constexpr std::int64_t MASK = WINDOW_RING - 1;
    std::int64_t key(std::int64_t j) const { return cost[j] - j * BPP; }
    void push(std::int64_t j) {
        const std::int64_t k = key(j);
        while (tail > head && key(ring[(tail - 1) & MASK]) >= k) --tail;
        ring[tail++ & MASK] = static_cast<std::int32_t>(j);
    }
    // The best start for a literal packet that ends at i.
    std::int64_t front(std::int64_t i) {
        if (ring[head & MASK] < i - MAX_PACKET) ++head;  // at most one has left since i - 1
        return ring[head & MASK];
    }
    void clear() { head = tail = 0; }
};

template <int BPP>
std::size_t encode_row(const std::uint8_t* row, std::int64_t count, std::uint8_t* out, TgaRleScratch* s) {
    std::int32_t* cost = s->cost;
    std::int16_t* last = s->last;
    Window<BPP> window{s->window, cost};
    // Four-byte loads read one byte past a 3-byte pixel: not past the row's last.
    const std::int64_t wide_below = BPP == 3 ? count - 1 : count;
    auto same = [row, wide_below](std::int64_t a, std::int64_t b) {
        if (BPP == 3 && (a >= wide_below || b >= wide_below)) return std::memcmp(row + a * BPP, row + b * BPP, 3) == 0;
        return same_pixel<BPP>(row + a * BPP, row + b * BPP);
    };
    cost[0] = 0;
    std::int64_t stretch = 0;      // first pixel of the stretch of equal pixels ending at i - 1
    std::int64_t stretch_end = 0;  // one past its last pixel
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::int64_t p = i - 1;
        if (p >= stretch_end) {
            stretch = p;
            stretch_end = p + 1;
            stretch_end = end_of_same<BPP>(row, p + 1, count, p);
            while (stretch_end < count && same(stretch_end, p)) ++stretch_end;
        }
        window.push(p);
        const std::int64_t from = window.front(i);
        if (stretch == p && stretch_end == p + 1 && p + 2 < count && !same(p + 1, p + 2)) {
            // Pixels that each differ from the next: only literal packets end at
            // i .. r. With m the least key in the window and q its latest position,
            // each position up to q + 128 gets key m + 1 (a literal packet from q),
            // the next 128 get m + 2 (from q + 128), and so on: filled in one go.
            // The stretch ends before the first pixel equal to its successor.
            std::int64_t r = next_repeat<BPP>(row, p + 2, count);
            while (r + 1 < count && !same(r, r + 1)) ++r;
            const std::int64_t m = window.key(from), q = from;
            for (std::int64_t k = i; k <= r;) {
                const std::int64_t level = (k - q - 1) / MAX_PACKET;
                const std::int64_t packet_start = q + level * MAX_PACKET;
                const std::int64_t level_end = packet_start + MAX_PACKET < r ? packet_start + MAX_PACKET : r;
                const std::int64_t base = m + 1 + level;
                // In 32- and 16-bit steps, which the compiler fills a vector at a time.
                const auto first_cost = static_cast<std::int32_t>(base + k * BPP);
                const auto first_packet = static_cast<std::int16_t>(k - packet_start);
                const auto n = static_cast<std::int32_t>(level_end - k + 1);
                std::int32_t* cost_at = cost + k;
                std::int16_t* last_at = last + k;
                for (std::int32_t t = 0; t < n; ++t) {
                    cost_at[t] = first_cost + t * BPP;
                    last_at[t] = static_cast<std::int16_t>(first_packet + t);
                }
                k += n;
            }
            // The queue as the pixel-by-pixel steps would leave it: the last
            // position of the level below r - 1's, if still in reach, and r - 1.
            window.clear();
            const std::int64_t below = q + (r - q - 2) / MAX_PACKET * MAX_PACKET;
            if (below >= r - MAX_PACKET + 1) window.push(below);
            window.push(r - 1);
            stretch_end = r;  // pixel r starts afresh
            i = r;
            continue;
        }
        std::int64_t best = cost[from] + 1 + (i - from) * BPP;
        std::int64_t packet = i - from;
        if (i - stretch >= 2) {
            const std::int64_t run_from = stretch > i - MAX_PACKET ? stretch : i - MAX_PACKET;
            const std::int64_t run = cost[run_from] + 1 + BPP;
            if (run <= best) {
                best = run;
                packet = -(i - run_from);
            }
            // Once a run from the stretch's start is best, it stays best up to 128
            // pixels in (literal packets only grow, and cost never falls), and from
            // there on a run of 128 is: filled in one go to the stretch's end.
            if (packet < 0 && i - stretch >= 3 && stretch_end - i >= 3) {
                cost[i] = static_cast<std::int32_t>(best);
                last[i] = static_cast<std::int16_t>(packet);
                const std::int64_t end = stretch_end;
                const std::int64_t flat_end = stretch + MAX_PACKET < end ? stretch + MAX_PACKET : end;
                for (std::int64_t k = i + 1; k <= flat_end; ++k) {
                    cost[k] = cost[i];
                    last[k] = static_cast<std::int16_t>(-(k - stretch));
                }
                for (std::int64_t k = (flat_end > i ? flat_end : i) + 1; k <= end; ++k) {
                    cost[k] = cost[k - MAX_PACKET] + 1 + BPP;
                    last[k] = -MAX_PACKET;
                }
                // Keys fall by BPP a position here and rise by at most 1 + BPP in
                // 128: only the last two can be in the queue.
                window.clear();
                window.push(end - 2);
                window.push(end - 1);
                i = end;
                continue;
            }
        }
        cost[i] = static_cast<std::int32_t>(best);
        last[i] = static_cast<std::int16_t>(packet);
    }
    // The packets, read back from the row's end.
    std::int64_t packets = 0;
    for (std::int64_t i = count; i > 0;) {
        const std::int16_t packet = last[i];
        s->packets[packets++] = packet;
        i -= packet < 0 ? -packet : packet;
    }
    std::uint8_t* at = out;
    const std::uint8_t* pixel = row;
    while (packets > 0) {
        const std::int16_t packet = s->packets[--packets];
        if (packet < 0) {
            *at++ = static_cast<std::uint8_t>(0x80 | (-packet - 1));
            put_pixels<BPP>(at, pixel, 1);
            at += BPP;
            pixel += static_cast<std::int64_t>(-packet) * BPP;
        } else {
            *at++ = static_cast<std::uint8_t>(packet - 1);
            put_pixels<BPP>(at, pixel, packet);
            at += static_cast<std::int64_t>(packet) * BPP;
            pixel += static_cast<std::int64_t>(packet) * BPP;
        }
    }
    return static_cast<std::size_t>(at - out);
}

}  // namespace

bool tga_rle_scratch_init(TgaRleScratch* scratch, std::int64_t width) {
    const auto slots = static_cast<std::size_t>(width + 1);
    scratch->width = width;
    scratch->cost = static_cast<std::int32_t*>(std::malloc(slots * sizeof(std::int32_t)));
    scratch->last = static_cast<std::int16_t*>(std::malloc(slots * sizeof(std::int16_t)));
    scratch->packets = static_cast<std::int16_t*>(std::malloc(slots * sizeof(std::int16_t)));
    scratch->window = static_cast<std::int32_t*>(std::malloc(WINDOW_RING * sizeof(std::int32_t)));
    if (scratch->cost && scratch->last && scratch->packets && scratch->window) return true;
    tga_rle_scratch_free(scratch);
    return false;
}

void tga_rle_scratch_free(TgaRleScratch* scratch) {
    std::free(scratch->cost);
    std::free(scratch->last);
    std::free(scratch->packets);
    std::free(scratch->window);
    *scratch = TgaRleScratch{};
}

std::size_t tga_rle_encode_row(const std::uint8_t* row, std::int64_t count, int bytes_per_pixel, std::uint8_t* out,
                               TgaRleScratch* scratch) {
    switch (bytes_per_pixel) {
        case 1: return encode_row<1>(row, count, out, scratch);
        case 3: return encode_row<3>(row, count, out, scratch);
        default: return encode_row<4>(row, count, out, scratch);
    }
}
