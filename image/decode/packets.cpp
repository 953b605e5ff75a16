// The packet driver. Pixels (values, indices or packets) come from the source a
// span at a time and are turned into the result's form: a span never crosses a
// row (short packets aside, where the rows lie in the file's order; see
// place_short_packets), so each row is written left to right into the place it
// takes in the bottom-first order, then mirrored if the file stores it right to
// left.

#include "decode/packets.h"

#include "decode/convert.h"
#include "decode/placement.h"
#include "decode/short_packets.h"
#include "decode/spans.h"
#include "format/layout.h"
#include "record/pixels.h"

#include <cstdint>
#include <cstdlib>

namespace texturen::detail {

namespace {

// `count` pixels of the file, in file order, converted into the result. False
// when an index lies outside the colour map.
bool place_pixels(const Form& form, const Table& table, Placement& out, const std::uint8_t* from, std::int64_t count) {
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

// `count` copies of one result pixel, in file order, into the result.
void place_run(const Form& form, Placement& out, const std::uint8_t* pixel, std::int64_t count) {
    while (count > 0) {
        const std::int64_t n = count < out.width - out.column ? count : out.width - out.column;
        repeat_pixel(out.row + out.column * form.out_bytes, pixel, form.out_bytes, n);
        count -= n;
        out.column += n;
        if (out.column == out.width) finish_row(out);
    }
}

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
    in.begin += decode_short_packets(form.out_bytes, in.bytes + in.begin, in.end - in.begin, to, span, room, &done);
    if (!across_rows) {
        out.column += done;
        if (out.column == out.width) finish_row(out);
        return done;
    }
    const std::int64_t reached = out.column + done;
    move_to_row(out, out.file_row + reached / out.width, reached % out.width);
    return done;
}

// Decodes every pixel of the file into the result. A packet that runs past the
// last pixel is decoded up to it; the rest of the packet is never read.
int decode_pixels(const Form& form, const Table& table, Source& in, Placement& out) {
    const auto in_bytes = static_cast<std::size_t>(form.in_bytes);
    const bool short_packets = short_packets_apply(form);
    for (std::int64_t left = out.width * out.pieces.height; left > 0;) {
        if (!form.run_length) {
            if (!refill(in, in_bytes)) return TGA_ERR_READ;
            const auto whole = static_cast<std::int64_t>((in.end - in.begin) / in_bytes);
            const std::int64_t count = whole < left ? whole : left;
            if (!place_pixels(form, table, out, in.bytes + in.begin, count)) return TGA_ERR_COLORMAP;
            in.begin += static_cast<std::size_t>(count) * in_bytes;
            left -= count;
            continue;
        }
        if (short_packets) {
            const std::int64_t done = place_short_packets(form, in, out);
            left -= done;
            if (done > 0) continue;
            // A long packet, one across the row's end, or the end of the input or
            // of the room to write: the packet goes the general way.
            if (left == 0) break;
        }
        if (!refill(in, 1)) return TGA_ERR_READ;
        const std::uint8_t packet = in.bytes[in.begin++];
        std::int64_t count = (packet & 0x7f) + 1;
        if (count > left) count = left;
        if (packet & 0x80) {
            if (!refill(in, in_bytes)) return TGA_ERR_READ;
            std::uint8_t pixel[4];
            if (!convert(form, table, pixel, in.bytes + in.begin, 1)) return TGA_ERR_COLORMAP;
            in.begin += in_bytes;
            place_run(form, out, pixel, count);
        } else {
            const std::size_t bytes = static_cast<std::size_t>(count) * in_bytes;
            if (!refill(in, bytes)) return TGA_ERR_READ;
            if (!place_pixels(form, table, out, in.bytes + in.begin, count)) return TGA_ERR_COLORMAP;
            in.begin += bytes;
        }
        left -= count;
    }
    return TGA_OK;
}

}  // namespace

int decode_packets(Source& in, const FileHeader& header, const Form& form, std::uint8_t** pixels) {
    // Before reserving anything, the input must be able to hold the picture: every
    // pixel uncompressed, or at most 128 pixels in a packet of a count byte and a
    // pixel.
    const std::int64_t pixel_count = static_cast<std::int64_t>(header.width) * header.height;
    const std::int64_t data_left = bytes_left(in) - header.id_length - colour_map_bytes(header);
    const std::int64_t most = form.run_length ? data_left / (1 + form.in_bytes) * 128 : data_left / form.in_bytes;
    if (pixel_count > most) return TGA_ERR_READ;
    if (!start_input_buffer(in)) return TGA_ERR_MEMORY;
    if (!skip(in, header.id_length)) return TGA_ERR_READ;
    Table table{nullptr, 0, 0};
    int status = make_table(header, form, in, &table);
    // A true-colour file may carry a colour map too: not needed.
    if (status == TGA_OK && !form.mapped && !skip(in, colour_map_bytes(header))) status = TGA_ERR_READ;
    // Short packets may write a block past the last pixel: the buffer owns it.
    const std::int64_t size = pixel_count * form.out_bytes;
    const std::int64_t slack = short_packets_apply(form) ? PACKET_WRITE_BYTES : 0;
    std::uint8_t* result = nullptr;
    if (status == TGA_OK) {
        result = alloc_pixels(size + slack);
        if (!result) status = TGA_ERR_MEMORY;
    }
    if (status == TGA_OK) {
        Placement out{};
        start_placement(form, result, header.width, header.height, result + size + slack, &out);
        status = decode_pixels(form, table, in, out);
    }
    std::free(table.entries);
    if (status != TGA_OK) {
        std::free(result);  // partly filled: never handed out
        return status;
    }
    *pixels = result;
    return TGA_OK;
}

}  // namespace texturen::detail
