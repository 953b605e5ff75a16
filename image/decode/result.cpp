// The span drivers' setting up: the input checked, buffered and read up to the
// pixels, the colour map into its table, the result's buffer reserved and placed.

#include "decode/result.h"

#include "record/pixels.h"
#include "simd/short_packets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace texturen::detail {

namespace {

// A colour-mapped file's map, from where `in` stands, into the table's entries, as
// many at a time as the input holds. False when the input ends first.
bool read_colour_map(Source& in, const FileHeader& header, const Form& form, Table* table) {
    const auto entry_bytes = static_cast<std::size_t>(map_entry_bytes(header));
    for (std::uint32_t done = 0; done < table->length;) {
        if (!refill(in, entry_bytes)) return false;
        const auto whole = static_cast<std::uint32_t>(count_at_hand(in) / entry_bytes);
        const std::uint32_t count = whole < table->length - done ? whole : table->length - done;
        put_map_entries(header, form, at_hand(in), done, count, table);
        move_on(in, count * entry_bytes);
        done += count;
    }
    finish_table(table);
    return true;
}

}  // namespace

int decode_spans(Source& in, const FileHeader& header, const Form& form, SpanDriver driver, std::uint8_t** pixels) {
    // Before reserving anything, the input must be able to hold the picture.
    if (!input_holds_picture(header, form, input_size(in))) return TGA_ERR_READ;
    const std::int64_t pixel_count = static_cast<std::int64_t>(header.width) * header.height;
    if (!start_input_buffer(in)) return TGA_ERR_MEMORY;
    if (!skip(in, header.id_length)) return TGA_ERR_READ;
    Table table{nullptr, 0, 0};
    int status = make_table(header, form, &table);
    if (status == TGA_OK && form.mapped && !read_colour_map(in, header, form, &table)) status = TGA_ERR_READ;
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
        status = driver(in, form, table, out);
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
