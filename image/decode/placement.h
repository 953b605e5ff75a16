// Where each row of the file lands in the result, which holds the bottom row
// first, and the faulting in of a fresh result's pages a piece of rows ahead of
// the writing. Internal to the module.

#ifndef TEXTUREN_IMAGE_DECODE_PLACEMENT_H
#define TEXTUREN_IMAGE_DECODE_PLACEMENT_H

#include "decode/convert.h"
#include "decode/form.h"
#include "decode/spans.h"

#include <cstdint>

namespace texturen::detail {

// About this many bytes per piece: small enough to be still in the core's cache
// of today's machines when the second pass over it begins.
constexpr std::int64_t READ_PIECE_BYTES = std::int64_t{256} * 1024;

// The result's rows in pieces of whole rows, about READ_PIECE_BYTES each. When the
// buffer comes fresh from the system, each piece's pages are faulted in together
// just before the piece is written, while the zeroed pages are still in the cache
// (see prefault).
struct Pieces {
    std::uint8_t* pixels;
    std::int64_t row_bytes, height;
    std::int64_t piece_rows;
    bool top_first;  // the file's first row is the result's last
    bool fresh;      // the buffer's pages are not there yet
};

Pieces pieces_of(std::uint8_t* pixels, std::int64_t row_bytes, std::int64_t height, bool top_first);

// The place of the file's row `file_row` in the result.
inline std::uint8_t* row_place(const Pieces& pieces, std::int64_t file_row) {
    const std::int64_t row = pieces.top_first ? pieces.height - 1 - file_row : file_row;
    return pieces.pixels + row * pieces.row_bytes;
}

// The memory that the file's rows [file_row, file_row + rows) take in the result
// (in reverse order when the file stores its top row first), its pages faulted in
// when the buffer is fresh. Returns its lowest address.
std::uint8_t* ready_rows(const Pieces& pieces, std::int64_t file_row, std::int64_t rows);

// Where a span driver stands in the result.
struct Placement {
    Pieces pieces;
    std::int64_t width;
    int out_bytes;
    bool right_to_left;
    std::int64_t file_row;    // rows of the file done so far
    std::int64_t column;      // pixels of the current row done so far
    std::uint8_t* row;        // the current row's place in the result
    std::uint8_t* owned_end;  // the end of the buffer, its slack included
};

// At the start of the file's first row, with `owned_end` the end of the buffer.
void start_placement(const Form& form, std::uint8_t* pixels, std::int64_t width, std::int64_t height,
                     std::uint8_t* owned_end, Placement* out);

// The current row is written: mirrored if the file stores it right to left, and
// the next one begun.
void finish_row(Placement& out);

// On to the file's row `file_row`, the rows before it written, at column `column`
// (short packets that ran across rows stored left to right, which need nothing
// done at their ends).
void move_to_row(Placement& out, std::int64_t file_row, std::int64_t column);

// `count` pixels of the file at `from`, in file order, converted into the result
// from where `out` stands on, across row ends. False when an index lies outside
// the colour map. Inline, as the drivers' inner loops call it for every packet.
inline bool place_pixels(const Form& form, const Table& table, Placement& out, const std::uint8_t* from,
                         std::int64_t count) {
    while (count > 0) {
        const std::int64_t n = count < out.width - out.column ? count : out.width - out.column;
        if (!convert(form, table, out.row + out.column * form.out_bytes, from, n)) return false;
        from += n * form.in_bytes;
        count -= n;
        out.column += n;
        if (out.column == out.width) finish_row(out);
    }
    return true;
}

// `count` copies of one result pixel, in file order, across row ends.
inline void place_run(const Form& form, Placement& out, const std::uint8_t* pixel, std::int64_t count) {
    while (count > 0) {
        const std::int64_t n = count < out.width - out.column ? count : out.width - out.column;
        repeat_pixel(out.row + out.column * form.out_bytes, pixel, form.out_bytes, n);
        count -= n;
        out.column += n;
        if (out.column == out.width) finish_row(out);
    }
}

}  // namespace texturen::detail

#endif
