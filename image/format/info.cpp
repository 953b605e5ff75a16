// The query: what a file declares, read without its pixels (tga_info,
// tga_info_memory).
//
// A file on disk is read where its parts lie (the header and ID field, the
// footer, the extension area), with pread; bytes in memory are looked at in
// place; a pipe is read to its end into memory first, since its footer is only
// known there. All three then go through the same description.

#include "format/layout.h"
#include "format/parse.h"
#include "format/reasons.h"
#include "texturen/tga.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Where the bytes come from: memory, or a regular file's descriptor.
struct Source {
    const std::uint8_t* bytes;  // the input, or null to read `descriptor`
    int descriptor;
    std::int64_t size;
    int error;  // errno of the first read that failed
};

// Reads up to `count` bytes at `offset` into `into`; returns how many there were.
std::size_t read_at(Source* source, std::int64_t offset, std::uint8_t* into, std::size_t count) {
    if (offset >= source->size) return 0;
    const std::int64_t left = source->size - offset;
    if (static_cast<std::int64_t>(count) > left) count = static_cast<std::size_t>(left);
    if (source->bytes) {
        std::memcpy(into, source->bytes + offset, count);
        return count;
    }
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(source->descriptor, into + got, count - got,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && source->error == 0) source->error = errno;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void copy_header(const TgaFileHeader& header, TgaInfo* info) {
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
void describe_footer(Source* source, const TgaFileHeader& header, TgaInfo* info) {
    if (source->size < TGA_HEADER_SIZE + TGA_FOOTER_SIZE) return;
    std::uint8_t last[TGA_FOOTER_SIZE];
    if (read_at(source, source->size - TGA_FOOTER_SIZE, last, sizeof last) != sizeof last) return;
    const TgaFooter footer = tga_parse_footer(last, source->size);
    if (!footer.present) return;
    info->has_footer = true;
    info->extension_offset = footer.extension_offset;
    info->developer_offset = footer.developer_offset;
    if (!tga_extension_area_taken(header, footer)) return;
    std::uint8_t area[TGA_EXTENSION_AREA_SIZE];
    if (read_at(source, footer.extension_offset, area, sizeof area) != sizeof area) return;
    info->has_extension_area = true;
    tga_parse_extension_area(area, info);
}

// Fills `info` from `source`; returns the query's status.
int describe(Source* source, TgaInfo* info) {
    std::uint8_t first[TGA_HEADER_SIZE + TGA_ID_MAX_BYTES];
    const std::size_t got = read_at(source, 0, first, sizeof first);
    const TgaFileHeader header = tga_parse_header(first, got);
    copy_header(header, info);
    info->file_size = source->size;
    if (header.complete) {
        const std::size_t id_bytes =
            got - TGA_HEADER_SIZE < header.id_length ? got - TGA_HEADER_SIZE : header.id_length;
        info->id_bytes = static_cast<std::uint8_t>(id_bytes);
        std::memcpy(info->id, first + TGA_HEADER_SIZE, id_bytes);
        describe_footer(source, header, info);
    }
    TgaRefusal refusal{};
    refusal.header = header;
    refusal.input_size = source->error ? -1 : source->size;
    refusal.error = source->error;
    refusal.load = true;
    info->load_status = source->error ? TGA_ERR_READ : tga_load_status(header, source->size);
    tga_reason(info->load_status, refusal, info->load_reason);
    if (source->error) {
        info->file_size = -1;
        return TGA_ERR_READ;
    }
    return header.complete ? TGA_OK : TGA_ERR_READ;
}

// A query that found nothing to read: what tga_load gives for it, and why.
int refuse(int status, const TgaRefusal& refusal, TgaInfo* info) {
    info->file_size = -1;
    info->load_status = status;
    tga_reason(status, refusal, info->load_reason);
    return status;
}

// Reads the stream at `descriptor` to its end, into a buffer from malloc (at
// *bytes, *size of them). Returns the status.
int read_to_end(int descriptor, std::uint8_t** bytes, std::int64_t* size, int* error) {
    std::size_t capacity = std::size_t{64} * 1024, got = 0;
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(capacity));
    if (!buffer) return TGA_ERR_MEMORY;
    for (;;) {
        if (got == capacity) {
            auto* larger = static_cast<std::uint8_t*>(std::realloc(buffer, 2 * capacity));
            if (!larger) {
                std::free(buffer);
                return TGA_ERR_MEMORY;
            }
            buffer = larger;
            capacity *= 2;
        }
        const ssize_t n = read(descriptor, buffer + got, capacity - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = errno;
            std::free(buffer);
            return TGA_ERR_READ;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    *bytes = buffer;
    *size = static_cast<std::int64_t>(got);
    return TGA_OK;
}

}  // namespace

int tga_info_memory(const void* data, size_t size, TgaInfo* info) {
    if (!info) return TGA_ERR_TYPE;
    std::memset(info, 0, sizeof *info);  // padding too, so that records compare byte for byte
    if (!data) {
        TgaRefusal refusal{};
        refusal.memory = true;
        return refuse(TGA_ERR_OPEN, refusal, info);
    }
    Source source{static_cast<const std::uint8_t*>(data), -1, static_cast<std::int64_t>(size), 0};
    return describe(&source, info);
}

int tga_info(const char* path, TgaInfo* info) {
    if (!info) return TGA_ERR_TYPE;
    std::memset(info, 0, sizeof *info);
    TgaRefusal refusal{};
    const int descriptor = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (descriptor < 0) {
        refusal.error = path ? errno : 0;
        return refuse(TGA_ERR_OPEN, refusal, info);
    }
    struct stat facts;
    if (fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode)) {
        Source source{nullptr, descriptor, static_cast<std::int64_t>(facts.st_size), 0};
        const int status = describe(&source, info);
        close(descriptor);
        return status;
    }
    std::uint8_t* bytes = nullptr;
    std::int64_t size = 0;
    const int read = read_to_end(descriptor, &bytes, &size, &refusal.error);
    close(descriptor);
    if (read != TGA_OK) return refuse(read, refusal, info);
    Source source{bytes, -1, size, 0};
    const int status = describe(&source, info);
    std::free(bytes);
    return status;
}
