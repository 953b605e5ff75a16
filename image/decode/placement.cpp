// The file's rows in their places in the bottom-first result, a piece at a time.

#include "decode/placement.h"

#include "decode/spans.h"
#include "platform/pages.h"

#include <cstdint>

namespace texturen::detail {

namespace {

// Entering the file's row `file_row`: at the start of a piece, its pages.
void begin_row(Placement& out, std::int64_t file_row) {
    const Pieces& pieces = out.pieces;
    out.file_row = file_row;
    // Finishing the last row arrives here with file_row equal to the height; out.row then stays on
    // the last row instead of leaving the buffer.
    if (file_row >= pieces.height) return;
    out.row = row_place(pieces, file_row);
    // Only a piece's first row triggers the faulting, so a caller moving several rows at once must
    // not jump over one; place_short_packets ends its span at the piece for this.
    if (pieces.fresh && file_row % pieces.piece_rows == 0) {
        const std::int64_t left = pieces.height - file_row;
        ready_rows(pieces, file_row, left < pieces.piece_rows ? left : pieces.piece_rows);
    }
}

}  // namespace

Pieces pieces_of(std::uint8_t* pixels, std::int64_t row_bytes, std::int64_t height, bool top_first) {
    Pieces pieces{};
    pieces.pixels = pixels;
    pieces.row_bytes = row_bytes;
    pieces.height = height;
    // At least 1, since begin_row divides by it: rows of 4000 bytes give 262144 / 4000 = 65, while
    // an empty row or one over 262144 bytes gives 1.
    pieces.piece_rows = row_bytes > 0 && READ_PIECE_BYTES / row_bytes > 0 ? READ_PIECE_BYTES / row_bytes : 1;
    pieces.top_first = top_first;
    pieces.fresh = pages_fresh(pixels, row_bytes * height);
    return pieces;
}

std::uint8_t* ready_rows(const Pieces& pieces, std::int64_t file_row, std::int64_t rows) {
    // Top row first, the range's last row lies lowest: of 100 rows, file rows 0 to 9 start at
    // result row 90.
    const std::int64_t first = pieces.top_first ? pieces.height - file_row - rows : file_row;
    std::uint8_t* place = pieces.pixels + first * pieces.row_bytes;
    if (pieces.fresh) prefault(place, rows * pieces.row_bytes);
    return place;
}

void start_placement(const Form& form, std::uint8_t* pixels, std::int64_t width, std::int64_t height,
                     std::uint8_t* owned_end, Placement* out) {
    out->pieces = pieces_of(pixels, width * form.out_bytes, height, form.top_first);
    out->width = width;
    out->out_bytes = form.out_bytes;
    out->right_to_left = form.right_to_left;
    out->column = 0;
    out->row = pixels;
    out->owned_end = owned_end;
    begin_row(*out, 0);
}

void finish_row(Placement& out) {
    // Mirrored before begin_row moves out.row on.
    if (out.right_to_left) mirror_row(out.row, out.width, out.out_bytes);
    out.column = 0;
    begin_row(out, out.file_row + 1);
}

void move_to_row(Placement& out, std::int64_t file_row, std::int64_t column) {
    out.column = column;
    // Staying in the same row must not fault its piece in again.
    if (file_row != out.file_row) begin_row(out, file_row);
}

}  // namespace texturen::detail
