// The query: what a file declares, read without its pixels (tga_info,
// tga_info_memory).
//
// The bytes come through the readers' own source (source/source.h): bytes in
// memory and a small file read whole are looked at where they lie, a larger file
// is read where its parts lie (the header and ID field, the footer, the extension
// area), and a pipe is read to its end first, since its footer is only known
// there.

#include "format/layout.h"
#include "format/parse.h"
#include "format/read.h"
#include "format/reasons.h"
#include "source/source.h"
#include "texturen/tga.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace texturen::detail;

namespace {

// Up to `count` bytes at `offset` into `into`, as many as the input holds there;
// returns how many.
std::size_t read_up_to(const Source& source, std::int64_t offset, std::uint8_t* into, std::size_t count) {
    if (offset >= input_size(source)) return 0;
    const std::int64_t left = input_size(source) - offset;
    if (static_cast<std::int64_t>(count) > left) count = static_cast<std::size_t>(left);
    return read_at(source, offset, into, count) ? count : 0;
}

void copy_header(const FileHeader& header, TgaInfo* info) {
    info->id_length = header.id_length;
    info->colour_map_type = header.colour_map_type;
    info->image_type = header.image_type;
    info->colour_map_first = header.colour_map_first;
    info->colour_map_length = header.colour_map_length;
    info->colour_map_entry_bits = header.colour_map_entry_bits;
    info->x_origin = header.x_origin;
    info->y_origin = header.y_origin;
    info->width = static_cast<std::uint16_t>(header.width);
    info->height = static_cast<std::uint16_t>(header.height);
    info->bits_per_pixel = header.bits_per_pixel;
    info->descriptor = header.descriptor;
}

// The footer and, when it points at one that counts, the extension area.
void describe_footer(const Source& source, const FileHeader& header, TgaInfo* info) {
    const Footer footer = read_footer(source);
    if (!footer.present) return;
    info->has_footer = true;
    info->extension_offset = footer.extension_offset;
    info->developer_offset = footer.developer_offset;
    if (!extension_area_taken(header, footer)) return;
    std::uint8_t area[EXTENSION_AREA_SIZE];
    if (!read_at(source, footer.extension_offset, area, sizeof area)) return;
    info->has_extension_area = true;
    parse_extension_area(area, info);
}

// Fills `info` from `source`; returns the query's status.
int describe(const Source& source, TgaInfo* info) {
    std::uint8_t first[HEADER_SIZE + TGA_ID_MAX_BYTES];
    const std::size_t got = read_up_to(source, 0, first, sizeof first);
    const FileHeader header = parse_header(first, got);
    copy_header(header, info);
    info->file_size = input_size(source);
    if (header.complete) {
        const std::size_t id_bytes = got - HEADER_SIZE < header.id_length ? got - HEADER_SIZE : header.id_length;
        info->id_bytes = static_cast<std::uint8_t>(id_bytes);
        std::memcpy(info->id, first + HEADER_SIZE, id_bytes);
        describe_footer(source, header, info);
    }
    Refusal refusal = refusal_of(source, header, true);
    info->load_status = load_status(header, input_size(source));
    put_reason(info->load_status, refusal, info->load_reason);
    return header.complete ? TGA_OK : TGA_ERR_READ;
}

// A query that found nothing to read: what tga_load gives for it, and why.
int refuse(int status, const Refusal& refusal, TgaInfo* info) {
    info->file_size = -1;
    info->load_status = status;
    put_reason(status, refusal, info->load_reason);
    return status;
}

// The query over an opened source, which it closes.
int describe_source(Source* source, int opened, TgaInfo* info) {
    // A pipe's bytes to its end, for its size and footer.
    const int status = opened == TGA_OK ? read_to_end(*source) : opened;
    if (status != TGA_OK) {
        Refusal refusal{};
        refusal.error = read_error(*source);
        close_source(source);
        return refuse(status, refusal, info);
    }
    const int described = describe(*source, info);
    close_source(source);
    return described;
}

}  // namespace

int tga_info_memory(const void* data, size_t size, TgaInfo* info) {
    if (!info) return TGA_ERR_TYPE;
    std::memset(info, 0, sizeof *info);  // padding too, so that records compare byte for byte
    if (!data) {
        Refusal refusal{};
        refusal.memory = true;
        return refuse(TGA_ERR_OPEN, refusal, info);
    }
    Source source;
    memory_source(static_cast<const std::uint8_t*>(data), size, &source);
    return describe_source(&source, TGA_OK, info);
}

int tga_info(const char* path, TgaInfo* info) {
    if (!info) return TGA_ERR_TYPE;
    std::memset(info, 0, sizeof *info);
    Source source;
    const int opened = open_source(path, HEADER_SIZE, &source);
    return describe_source(&source, opened, info);
}
