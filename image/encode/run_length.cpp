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
//
// Where each stretch of equal pixels ends comes first, from one pass over the row
// that marks a bit for every pixel equal to the one before (simd/
// run_length_kernels.cpp). Most rows of 3- and 4-byte pixels need no programme:
// encode_direct below says why, and writes their packets straight from the bits.

#include "encode/run_length.h"

#include "simd/run_length_kernels.h"
#include "simd/swap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace texturen::detail {

bool rle_programme_pinned = false;

namespace {

constexpr int MAX_PACKET = 128;
constexpr int WINDOW_RING = 256;  // a power of two above the 128 starts a packet can have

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
        swap_red_blue(to, from, count * BPP, BPP);
    }
}

// Bit k of the row's repeat bits: pixel k equals pixel k - 1.
bool repeats(const std::uint64_t* bits, std::int64_t k) { return (bits[k / 64] >> (k % 64) & 1) != 0; }

// The first pixel from `from` on (at most `count`) whose repeat bit is `set`, a
// word at a time. The bits from `count` on are clear, and the words reach past it.
template <bool SET>
std::int64_t next_with(const std::uint64_t* bits, std::int64_t from, std::int64_t count) {
    if (from >= count) return count;
    std::int64_t w = from / 64;
    std::uint64_t word = (SET ? bits[w] : ~bits[w]) & (~std::uint64_t{0} << (from % 64));
    while (word == 0) {
        if (++w * 64 >= count) return count;
        word = SET ? bits[w] : ~bits[w];
    }
    const std::int64_t k = w * 64 + __builtin_ctzll(word);
    return k < count ? k : count;
}

// Packets written one after another into `out` from the row's pixels in order.
// Literal packets go through the quick copy while both the row and `out` have
// room for what it reads and writes past them.
template <int BPP>
struct Packets {
    const std::uint8_t* pixel;
    const std::uint8_t* row_end;
    std::uint8_t* at;
    std::uint8_t* out;
    std::uint8_t* out_end;
    LiteralCopy copy = literal_copy(BPP);
    Packets(const std::uint8_t* row, std::int64_t count, std::uint8_t* out_)
        : pixel(row), row_end(row + count * BPP), at(out_), out(out_), out_end(out_ + rle_row_bound(count, BPP)) {}
    void run(std::int64_t length) {
        *at++ = static_cast<std::uint8_t>(0x80 | (length - 1));
        put_pixels<BPP>(at, pixel, 1);
        at += BPP;
        pixel += length * BPP;
    }
    void literal(std::int64_t length) {
        *at++ = static_cast<std::uint8_t>(length - 1);
        const std::int64_t bytes = length * BPP;
        if (row_end - pixel >= bytes + LITERAL_SLACK && out_end - at >= bytes + LITERAL_SLACK) {
            copy(at, pixel, length);
        } else {
            put_pixels<BPP>(at, pixel, length);
        }
        at += bytes;
        pixel += bytes;
    }
    std::size_t written() const { return static_cast<std::size_t>(at - out); }
};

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
// NOLINTNEXTLINE(readability-non-const-parameter): written through the packets' cursor
std::size_t encode_row(const std::uint8_t* row, std::int64_t count, std::uint8_t* out, RleScratch* s) {
    std::int32_t* cost = s->cost;
    std::int16_t* last = s->last;
    Window<BPP> window{s->window, cost};
    const std::uint64_t* bits = s->repeats;
    cost[0] = 0;
    std::int64_t stretch = 0;      // first pixel of the stretch of equal pixels ending at i - 1
    std::int64_t stretch_end = 0;  // one past its last pixel
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::int64_t p = i - 1;
        if (p >= stretch_end) {
            stretch = p;
            stretch_end = next_with<false>(bits, p + 1, count);
        }
        window.push(p);
        const std::int64_t from = window.front(i);
        if (stretch == p && stretch_end == p + 1 && p + 2 < count && !repeats(bits, p + 2)) {
            // Pixels that each differ from the next: only literal packets end at
            // i .. r. With m the least key in the window and q its latest position,
            // each position up to q + 128 gets key m + 1 (a literal packet from q),
            // the next 128 get m + 2 (from q + 128), and so on: filled in one go.
            // The stretch ends before the first pixel equal to its successor.
            const std::int64_t r = next_with<true>(bits, p + 3, count) - 1;
            const std::int64_t m = window.key(from), q = from;
            for (std::int64_t k = i; k <= r;) {
                const std::int64_t level = (k - q - 1) / MAX_PACKET;
                const std::int64_t packet_start = q + level * MAX_PACKET;
                const std::int64_t level_end = packet_start + MAX_PACKET < r ? packet_start + MAX_PACKET : r;
                const std::int64_t base = m + 1 + level;
                const std::int64_t n = level_end - k + 1;
                fill_steps32(cost + k, n, static_cast<std::int32_t>(base + k * BPP), BPP);
                fill_steps16(last + k, n, static_cast<std::int16_t>(k - packet_start), 1);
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
                if (flat_end > i) {
                    fill_steps32(cost + i + 1, flat_end - i, cost[i], 0);
                    fill_steps16(last + i + 1, flat_end - i, static_cast<std::int16_t>(-(i + 1 - stretch)), -1);
                }
                const std::int64_t chain = flat_end > i ? flat_end : i;
                for (std::int64_t k = chain + 1; k <= end; ++k) cost[k] = cost[k - MAX_PACKET] + 1 + BPP;
                if (end > chain) fill_steps16(last + chain + 1, end - chain, -MAX_PACKET, 0);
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
    Packets<BPP> put{row, count, out};
    while (packets > 0) {
        const std::int16_t packet = s->packets[--packets];
        if (packet < 0) {
            put.run(-packet);
        } else {
            put.literal(packet);
        }
    }
    return put.written();
}

// Rows of 3- and 4-byte pixels go without the programme. A literal packet that
// holds two equal neighbours costs more than one split there around a run packet
// of them (a count byte or two more, a pixel fewer), and so does a pixel of a run
// in a literal packet unless it spares a run packet: so every stretch of equal
// pixels goes into the fewest run packets, and each stretch of pixels that differ
// from both neighbours into the fewest literal packets, unless a stretch is one
// more than a multiple of 128 (129, 257...), where its last pixel may do better in
// a neighbour's literal packet. Such rows go through the programme. Otherwise
// the packets are those the programme chooses where several give the fewest
// bytes: a run's part below 128 first, then runs of 128; a literal stretch's
// packets of 128 first, then the rest.
template <int BPP>
// NOLINTNEXTLINE(readability-non-const-parameter): written through the packets' cursor
bool encode_direct(const std::uint8_t* row, std::int64_t count, std::uint8_t* out, const std::uint64_t* bits,
                   std::size_t* written) {
    Packets<BPP> put{row, count, out};
    for (std::int64_t p = 0; p < count;) {
        const std::int64_t end = next_with<false>(bits, p + 1, count);
        if (end - p >= 2) {
            const std::int64_t length = end - p;
            if (length > MAX_PACKET && length % MAX_PACKET == 1) return false;
            put.run(length % MAX_PACKET == 0 ? MAX_PACKET : length % MAX_PACKET);
            for (std::int64_t left = (length - 1) / MAX_PACKET; left > 0; --left) put.run(MAX_PACKET);
            p = end;
            continue;
        }
        // p differs from both neighbours, and so on up to the pixel before the
        // next stretch of equal ones.
        const std::int64_t repeat = next_with<true>(bits, p + 1, count);
        const std::int64_t literal_end = repeat < count ? repeat - 1 : count;
        for (std::int64_t left = literal_end - p; left > 0; left -= MAX_PACKET)
            put.literal(left < MAX_PACKET ? left : MAX_PACKET);
        p = literal_end;
    }
    *written = put.written();
    return true;
}

}  // namespace

bool rle_scratch_init(RleScratch* scratch, std::int64_t width) {
    // The tables' fills may write a few entries past the row's end.
    const auto slots = static_cast<std::size_t>(width + 1 + FILL_SLACK);
    scratch->width = width;
    scratch->cost = static_cast<std::int32_t*>(std::malloc(slots * sizeof(std::int32_t)));
    scratch->last = static_cast<std::int16_t*>(std::malloc(slots * sizeof(std::int16_t)));
    scratch->packets = static_cast<std::int16_t*>(std::malloc(slots * sizeof(std::int16_t)));
    scratch->window = static_cast<std::int32_t*>(std::malloc(WINDOW_RING * sizeof(std::int32_t)));
    scratch->repeats =
        static_cast<std::uint64_t*>(std::malloc(static_cast<std::size_t>(repeat_words(width)) * sizeof(std::uint64_t)));
    if (scratch->cost && scratch->last && scratch->packets && scratch->window && scratch->repeats) return true;
    rle_scratch_free(scratch);
    return false;
}

void rle_scratch_free(RleScratch* scratch) {
    std::free(scratch->cost);
    std::free(scratch->last);
    std::free(scratch->packets);
    std::free(scratch->window);
    std::free(scratch->repeats);
    *scratch = RleScratch{};
}

std::size_t rle_encode_row(const std::uint8_t* row, std::int64_t count, int bytes_per_pixel, std::uint8_t* out,
                           RleScratch* scratch) {
    // Where stretches end comes from one pass over the row, many pixels at a time.
    mark_repeats(row, count, bytes_per_pixel, scratch->repeats);
    std::size_t written = 0;
    switch (bytes_per_pixel) {
        case 1: return encode_row<1>(row, count, out, scratch);
        case 3:
            if (!rle_programme_pinned && encode_direct<3>(row, count, out, scratch->repeats, &written)) return written;
            return encode_row<3>(row, count, out, scratch);
        default:
            if (!rle_programme_pinned && encode_direct<4>(row, count, out, scratch->repeats, &written)) return written;
            return encode_row<4>(row, count, out, scratch);
    }
}

}  // namespace texturen::detail
