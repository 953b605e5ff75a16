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

#include "tga_rle.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_PACKET = 128;
constexpr int WINDOW_RING = 256;  // a power of two above the 128 starts a packet can have

template <int BPP>
bool same_pixel(const std::uint8_t* a, const std::uint8_t* b) {
    if constexpr (BPP == 1) {
        return a[0] == b[0];
    } else if constexpr (BPP == 3) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    } else {
        std::uint32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return x == y;
    }
}

template <int BPP>
std::size_t encode_row(const std::uint8_t* row, std::int64_t count, std::uint8_t* out, TgaRleScratch* s) {
    std::int32_t* cost = s->cost;
    std::int16_t* last = s->last;
    std::int32_t* window = s->window;  // positions j, their cost[j] - j * BPP rising
    std::int64_t head = 0, tail = 0;   // window[head & mask] .. window[(tail - 1) & mask]
    constexpr std::int64_t MASK = WINDOW_RING - 1;
    cost[0] = 0;
    std::int64_t stretch = 0;  // first pixel of the stretch of equal pixels ending at i - 1
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::int64_t p = i - 1;
        if (p == 0 || !same_pixel<BPP>(row + p * BPP, row + (p - 1) * BPP)) stretch = p;
        // Position p becomes a literal packet's possible start.
        const std::int64_t key = cost[p] - p * BPP;
        while (tail > head && cost[window[(tail - 1) & MASK]] - window[(tail - 1) & MASK] * std::int64_t{BPP} >= key)
            --tail;
        window[tail++ & MASK] = static_cast<std::int32_t>(p);
        if (window[head & MASK] < i - MAX_PACKET) ++head;
        const std::int64_t from = window[head & MASK];
        std::int64_t best = cost[from] + 1 + (i - from) * BPP;
        std::int64_t packet = i - from;
        if (i - stretch >= 2) {
            const std::int64_t run_from = stretch > i - MAX_PACKET ? stretch : i - MAX_PACKET;
            const std::int64_t run = cost[run_from] + 1 + BPP;
            if (run <= best) {
                best = run;
                packet = -(i - run_from);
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
            std::memcpy(at, pixel, BPP);
            at += BPP;
            pixel += static_cast<std::int64_t>(-packet) * BPP;
        } else {
            *at++ = static_cast<std::uint8_t>(packet - 1);
            std::memcpy(at, pixel, static_cast<std::size_t>(packet) * BPP);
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
