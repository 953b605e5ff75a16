// Run-length encoding of one row, with the fewest bytes. Internal to the module.
//
// A packet is a count byte and pixels: bit 7 set, one pixel repeated (count & 127)
// + 1 times (a run packet); clear, (count + 1) pixels as they are (a literal
// packet). Either holds 1 to 128 pixels.

#ifndef TEXTUREN_IMAGE_TGA_RLE_H
#define TEXTUREN_IMAGE_TGA_RLE_H

#include <cstddef>
#include <cstdint>

namespace texturen::detail {

// The most bytes a row of `count` pixels of `bytes_per_pixel` bytes can take: every
// pixel as it is, and a count byte for every 128 of them.
inline std::int64_t rle_row_bound(std::int64_t count, int bytes_per_pixel) {
    return count * bytes_per_pixel + (count + 127) / 128;
}

// What the encoder keeps between rows: its tables, sized for the widest row.
// Whether every row goes through the dynamic programme, even one that encode_direct
// would write straight from its repeat bits. False; only the test library's switch
// (testing/switches.h) sets it, so that tests hold the two ways to the same bytes.
extern bool rle_programme_pinned;

struct RleScratch {
    std::int32_t* cost;      // cost[i]: fewest bytes for the row's first i pixels
    std::int16_t* last;      // last[i]: the packet that ends there, run if negative
    std::int16_t* packets;   // the chosen packets, from the row's end backwards
    std::int32_t* window;    // candidate starts of a literal packet, a ring of 256
    std::uint64_t* repeats;  // a bit a pixel: whether it equals the one before
    std::int64_t width;
};

// Scratch for rows of up to `width` pixels; false when memory runs out (whatever
// was had is released again).
bool rle_scratch_init(RleScratch* scratch, std::int64_t width);
void rle_scratch_free(RleScratch* scratch);

// Encodes `count` pixels (at most the scratch's width) of `bytes_per_pixel` bytes:
// 1 (grey or an index, copied as they are), 3 or 4 (in memory order, R, G, B (A),
// written in file order, B, G, R (A)), into `out`, which has room for
// rle_row_bound bytes. Returns the bytes written: the fewest any choice of
// packets within the row gives. Reads nothing outside the row.
std::size_t rle_encode_row(const std::uint8_t* row, std::int64_t count, int bytes_per_pixel, std::uint8_t* out,
                           RleScratch* scratch);

}  // namespace texturen::detail

#endif
