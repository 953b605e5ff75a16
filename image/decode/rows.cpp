// The reader's path: the pixel block into its buffer, a piece of rows at a time.

#include "decode/rows.h"

#include "decode/placement.h"
#include "format/layout.h"
#include "record/pixels.h"
#include "record/row_order.h"
#include "simd/swap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace texturen::detail {

namespace {

// Copies pixels into the result, red and blue exchanged on the way for 3 or more
// bytes a pixel.
void copy_pixels(std::uint8_t* to, const std::uint8_t* from, std::int64_t bytes, int bytes_per_pixel) {
    if (bytes_per_pixel > 2) {
        swap_red_blue(to, from, bytes, bytes_per_pixel);
    } else {
        copy_bytes(to, from, bytes);  // no slow case at any distance between the two
    }
}

// The rows a piece at a time, each piece finished while it is still in the
// cache. A stream reads a piece straight into the place its rows take in the
// bottom-first order, then exchanges red and blue and, for a file that stores its
// top row first, reverses the rows there: one pass over memory in all, as for a
// plain read. Bytes in memory are copied to their places, exchanged on the way.
// False when the input ends early or a read fails; the buffer then holds part of
// the picture.
bool read_rows(Source& in, std::uint8_t* pixels, std::int64_t row_bytes, std::int64_t rows, int bytes_per_pixel,
               bool top_first) {
    if (row_bytes == 0) return true;
    const Pieces pieces = pieces_of(pixels, row_bytes, rows, top_first);
    for (std::int64_t file_row = 0; file_row < rows;) {
        const std::int64_t count = rows - file_row < pieces.piece_rows ? rows - file_row : pieces.piece_rows;
        const std::int64_t bytes = count * row_bytes;
        std::uint8_t* piece = ready_rows(pieces, file_row, count);
        const std::uint8_t* from = take(in, piece, bytes);
        if (!from) return false;
        if (from == piece) {
            if (bytes_per_pixel > 2) swap_red_blue(piece, piece, bytes, bytes_per_pixel);
            if (top_first) reverse_rows(piece, row_bytes, count);
        } else if (!top_first) {
            copy_pixels(piece, from, bytes, bytes_per_pixel);
        } else {
            for (std::int64_t k = 0; k < count; ++k) {
                copy_pixels(piece + (count - 1 - k) * row_bytes, from + k * row_bytes, row_bytes, bytes_per_pixel);
            }
        }
        file_row += count;
    }
    return true;
}

}  // namespace

int read_pixel_block(Source& in, const FileHeader& header, int bytes_per_pixel, std::uint8_t** pixels) {
    if (!skip(in, bytes_before_pixels(header) - HEADER_SIZE)) return TGA_ERR_READ;
    const std::int64_t size = uncompressed_bytes(header, bytes_per_pixel);
    if (size > bytes_left(in)) return TGA_ERR_READ;
    std::uint8_t* block = alloc_pixels(size);
    if (!block) return TGA_ERR_MEMORY;
    const std::int64_t row_bytes = static_cast<std::int64_t>(header.width) * bytes_per_pixel;
    const bool top_first = (header.descriptor & TGA_DESCRIPTOR_TOP_FIRST) != 0;
    if (!read_rows(in, block, row_bytes, header.height, bytes_per_pixel, top_first)) {
        std::free(block);  // partly filled: never handed out
        return TGA_ERR_READ;
    }
    *pixels = block;
    return TGA_OK;
}

}  // namespace texturen::detail
