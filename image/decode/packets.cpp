// The run-length packets' driver. Packets come from the source one at a time and
// are turned into the result's form across row ends, each row written left to
// right into the place it takes in the bottom-first order, then mirrored if the
// file stores it right to left; runs of short packets go many to a call where the
// result keeps the file's pixels but for red and blue (place_short_packets).

#include "decode/result.h"

#include "simd/short_packets.h"

#include <cstddef>
#include <cstdint>

namespace texturen::detail {

namespace {

// Decodes short packets as far as decode_short_packets takes them, and returns the
// pixels done. They may write past their pixels: into the rows still to come when
// these follow in memory (bottom row first), up to the buffer's slack; a file
// that stores its top row first has the rows already done there, so then only
// within the row. Bottom row first and left to right, the rows lie one after
// another as the file has them and need nothing done at their ends, so one call
// runs across them, up to the end of the piece whose pages are faulted in
// together; otherwise a call ends with its row.
std::int64_t place_short_packets(const Form& form, Source& in, Placement& out) {
    std::uint8_t* to = out.row + out.column * form.out_bytes;
    const Pieces& pieces = out.pieces;
    const bool across_rows = !form.top_first && !form.right_to_left;
    std::int64_t span = out.width - out.column;
    if (across_rows) {
        const std::int64_t rows_left = pieces.height - out.file_row;
        const std::int64_t piece_left = pieces.piece_rows - out.file_row % pieces.piece_rows;
        span = (pieces.fresh && piece_left < rows_left ? piece_left : rows_left) * out.width - out.column;
    }
    const std::int64_t room = form.top_first ? span * form.out_bytes : out.owned_end - to;
    std::int64_t done = 0;
    move_on(in, decode_short_packets(form.out_bytes, at_hand(in), count_at_hand(in), to, span, room, &done));
    if (!across_rows) {
        out.column += done;
        if (out.column == out.width) finish_row(out);
        return done;
    }
    const std::int64_t reached = out.column + done;
    move_to_row(out, out.file_row + reached / out.width, reached % out.width);
    return done;
}

}  // namespace

int decode_packets(Source& in, const Form& form, const Table& table, Placement& out) {
    const auto in_bytes = static_cast<std::size_t>(form.in_bytes);
    const bool short_packets = short_packets_apply(form);
    for (std::int64_t left = out.width * out.pieces.height; left > 0;) {
        if (short_packets) {
            const std::int64_t done = place_short_packets(form, in, out);
            left -= done;
            if (done > 0) continue;
            // A long packet, one across the row's end, or the end of the input or
            // of the room to write: the packet goes the general way.
            if (left == 0) break;
        }
        if (!refill(in, 1)) return TGA_ERR_READ;
        const std::uint8_t packet = at_hand(in)[0];
        move_on(in, 1);
        std::int64_t count = (packet & 0x7f) + 1;
        if (count > left) count = left;
        if (packet & 0x80) {
            if (!refill(in, in_bytes)) return TGA_ERR_READ;
            std::uint8_t pixel[4];
            if (!convert(form, table, pixel, at_hand(in), 1)) return TGA_ERR_COLORMAP;
            move_on(in, in_bytes);
            place_run(form, out, pixel, count);
        } else {
            const std::size_t bytes = static_cast<std::size_t>(count) * in_bytes;
            if (!refill(in, bytes)) return TGA_ERR_READ;
            if (!place_pixels(form, table, out, at_hand(in), count)) return TGA_ERR_COLORMAP;
            move_on(in, bytes);
        }
        left -= count;
    }
    return TGA_OK;
}

}  // namespace texturen::detail
