// The writer: tga_write and tga_write_numbered.

#include "encode/output.h"
#include "format/layout.h"
#include "simd/swap.h"
#include "texturen/tga.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace texturen::detail;

std::int32_t snapshot_counter = 0;

namespace {

// The header of a file of ours: no ID field, no colour map, origin bottom-left.
void fill_header(std::uint8_t* header, std::int16_t width, std::int16_t height, std::uint8_t bits) {
    header[0] = 0;                                   // ID length
    header[1] = 0;                                   // colour-map type
    header[2] = (bits == 24 || bits == 32) ? 2 : 3;  // image type
    put_le16(header + 3, 0);                         // colour-map first entry index
    put_le16(header + 5, 0);                         // colour-map length
    header[7] = 0;                                   // colour-map entry size
    put_le16(header + 8, 0);                         // x origin
    put_le16(header + 10, 0);                        // y origin
    put_le16(header + 12, static_cast<std::uint16_t>(width));
    put_le16(header + 14, static_cast<std::uint16_t>(height));
    header[16] = bits;  // pixel depth
    header[17] = 0;     // descriptor: bottom row first
}

// Memory order into file order: red and blue exchanged, or the bytes as they are.
void stage(std::uint8_t* to, const std::uint8_t* from, std::int64_t size, int bytes_per_pixel) {
    if (bytes_per_pixel > 2) {
        swap_red_blue(to, from, size, bytes_per_pixel);
    } else {
        copy_bytes(to, from, size);
    }
}

// Writes the header and the pixels through the staging buffer (encode/output.h),
// a piece at a time, converted on the way in; the caller's buffer is only read.
bool write_staged(std::FILE* file, Staging& staging, const std::uint8_t* header, const std::uint8_t* pixels,
                  std::int64_t size, int bytes_per_pixel) {
    // Whole pixels per piece; the header rides in the first one.
    const std::int64_t step = bytes_per_pixel > 0 ? bytes_per_pixel : 1;
    std::memcpy(staging_end(staging), header, HEADER_SIZE);
    staging.staged += HEADER_SIZE;
    for (std::int64_t done = 0;;) {
        const std::int64_t room = (WRITE_PIECE_BYTES - staging.staged) / step * step;
        const std::int64_t take = room < size - done ? room : size - done;
        if (take > 0) stage(staging_end(staging), pixels + done, take, bytes_per_pixel);  // pixels may be null if empty
        staging.staged += take;
        done += take;
        if (!write_piece(file, staging)) return false;
        if (done == size) return true;
    }
}

int write_file(const char* path, std::int16_t width, std::int16_t height, std::uint8_t bits,
               const std::uint8_t* pixels) {
    if (width < 0 || height < 0) return TGA_ERR_TYPE;
    // A depth between whole bytes (15 bits, say) would go into the header while each
    // pixel took bits / 8 bytes: a file whose pixels do not match its own header.
    // Depths below 8 give an empty picture, header only, which is what they declare.
    if (bits > 8 && bits < 32 && bits % 8 != 0) return TGA_ERR_TYPE;
    const int bytes_per_pixel = load_pixel_bytes(bits);
    const std::int64_t size = static_cast<std::int64_t>(width) * height * bytes_per_pixel;
    if (size > 0 && !pixels) return TGA_ERR_TYPE;
    if (!path) return TGA_ERR_OPEN;

    Staging staging;
    if (!start_staging(WRITE_PIECE_BYTES + PAGE_BYTES, &staging)) return TGA_ERR_MEMORY;
    Output out;
    if (!open_output(path, &out)) {
        end_staging(&staging);
        return TGA_ERR_OPEN;
    }
    std::uint8_t header[HEADER_SIZE];
    fill_header(header, width, height, bits);

    const bool ok = write_staged(out.file, staging, header, pixels, size, bytes_per_pixel);
    end_staging(&staging);
    return close_output(&out, path, ok);
}

}  // namespace

int tga_write(const char* path, std::int16_t width, std::int16_t height, std::uint8_t bits, std::uint8_t* pixels) {
    const int status = write_file(path, width, height, bits, pixels);
    std::free(pixels);
    return status;
}

int tga_write_numbered(const char* prefix, std::int16_t width, std::int16_t height, std::uint8_t bits,
                       std::uint8_t* pixels) {
    const std::int32_t number = snapshot_counter;
    snapshot_counter = number == INT32_MAX ? INT32_MIN : number + 1;
    if (!prefix) {
        std::free(pixels);
        return TGA_ERR_OPEN;
    }
    // "-2147483648.tga" is the longest tail: 15 characters and the terminator.
    const std::size_t length = std::strlen(prefix) + 16;
    char* path = static_cast<char*>(std::malloc(length));
    if (!path) {
        std::free(pixels);
        return TGA_ERR_MEMORY;
    }
    std::snprintf(path, length, "%s%d.tga", prefix, static_cast<int>(number));
    const int status = tga_write(path, width, height, bits, pixels);
    std::free(path);
    return status;
}
