// The writer: tga_write and tga_write_numbered.

#include "tga.h"
#include "tga_format.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::int32_t snapshot_counter = 0;

namespace {

// The header of a file of ours: no ID field, no colour map, origin bottom-left.
void fill_header(std::uint8_t* header, std::int16_t width, std::int16_t height, std::uint8_t bits) {
    header[0] = 0;                               // ID length
    header[1] = 0;                               // colour-map type
    header[2] = (bits == 24 || bits == 32) ? 2 : 3;  // image type
    tga_put_le16(header + 3, 0);                 // colour-map first entry index
    tga_put_le16(header + 5, 0);                 // colour-map length
    header[7] = 0;                               // colour-map entry size
    tga_put_le16(header + 8, 0);                 // x origin
    tga_put_le16(header + 10, 0);                // y origin
    tga_put_le16(header + 12, static_cast<std::uint16_t>(width));
    tga_put_le16(header + 14, static_cast<std::uint16_t>(height));
    header[16] = bits;                           // pixel depth
    header[17] = 0;                              // descriptor: bottom row first
}

bool is_regular(std::FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

int write_file(const char* path, std::int16_t width, std::int16_t height, std::uint8_t bits,
               std::uint8_t* pixels) {
    if (width < 0 || height < 0) return TGA_ERR_TYPE;
    const std::int64_t bytes_per_pixel = tga_bytes_per_pixel(bits);
    const std::int64_t size = static_cast<std::int64_t>(width) * height * bytes_per_pixel;
    if (size > 0 && !pixels) return TGA_ERR_TYPE;
    if (!path) return TGA_ERR_OPEN;

    std::FILE* file = std::fopen(path, "wb");
    if (!file) return TGA_ERR_OPEN;
    std::uint8_t header[TGA_HEADER_SIZE];
    fill_header(header, width, height, bits);
    if (bytes_per_pixel > 2) tga_swap_red_blue(pixels, size, bytes_per_pixel);

    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    if (ok && size > 0) ok = std::fwrite(pixels, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size);
    // A full disk often shows only when the buffered tail is flushed.
    if (ok) ok = std::fflush(file) == 0;
    const bool regular = is_regular(file);
    if (std::fclose(file) != 0) ok = false;
    if (!ok) {
        // Half a picture is worse than none: nobody should load it later.
        if (regular) std::remove(path);
        return TGA_ERR_WRITE;
    }
    return TGA_OK;
}

}  // namespace

int tga_write(const char* path, std::int16_t width, std::int16_t height, std::uint8_t bits,
              std::uint8_t* pixels) {
    const int status = write_file(path, width, height, bits, pixels);
    std::free(pixels);
    return status;
}

int tga_write_numbered(const char* prefix, std::int16_t width, std::int16_t height,
                       std::uint8_t bits, std::uint8_t* pixels) {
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
