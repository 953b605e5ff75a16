// The reader: tga_load and tga_free.

#include "tga.h"
#include "tga_format.h"
#include "tga_memory.h"
#include "tga_swap.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The header fields the reader needs beyond those that go into the record.
struct Header {
    std::uint8_t id_length;
    std::uint8_t colour_map_type;
    std::uint16_t colour_map_length;
    std::uint8_t colour_map_entry_bits;
    std::uint8_t descriptor;
    bool complete;  // all 18 bytes were there
};

// Reads one little-endian field of `size` bytes. Bytes past the end of the file
// read as zero, so a header cut short leaves the fields it did not reach at zero.
std::uint32_t read_field(std::FILE* file, int size, bool* complete) {
    std::uint8_t bytes[2] = {0, 0};
    if (std::fread(bytes, 1, static_cast<std::size_t>(size), file) != static_cast<std::size_t>(size)) {
        *complete = false;
    }
    return tga_le16(bytes);
}

Header read_header(std::FILE* file, TgaImage* image) {
    Header header{};
    header.complete = true;
    bool* ok = &header.complete;
    header.id_length = static_cast<std::uint8_t>(read_field(file, 1, ok));
    header.colour_map_type = static_cast<std::uint8_t>(read_field(file, 1, ok));
    image->image_type = static_cast<std::uint8_t>(read_field(file, 1, ok));
    read_field(file, 2, ok);  // colour-map first entry index
    header.colour_map_length = static_cast<std::uint16_t>(read_field(file, 2, ok));
    header.colour_map_entry_bits = static_cast<std::uint8_t>(read_field(file, 1, ok));
    read_field(file, 2, ok);  // x origin
    read_field(file, 2, ok);  // y origin
    image->width = static_cast<std::int16_t>(read_field(file, 2, ok));
    image->height = static_cast<std::int16_t>(read_field(file, 2, ok));
    image->bits_per_pixel = static_cast<std::uint8_t>(read_field(file, 1, ok));
    header.descriptor = static_cast<std::uint8_t>(read_field(file, 1, ok));
    return header;
}

// Moves past `count` bytes that are not pixels (the ID field, a colour map that a
// true-colour file may carry). Reading them, rather than seeking, notices a file
// that ends inside them.
bool skip_bytes(std::FILE* file, std::int64_t count) {
    std::uint8_t scratch[4096];
    while (count > 0) {
        const std::size_t want = count < static_cast<std::int64_t>(sizeof scratch)
                                     ? static_cast<std::size_t>(count)
                                     : sizeof scratch;
        if (std::fread(scratch, 1, want, file) != want) return false;
        count -= static_cast<std::int64_t>(want);
    }
    return true;
}

// The bytes left in a regular file, or -1 when the stream cannot tell (a pipe).
std::int64_t bytes_left(std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const long position = std::ftell(file);
    if (position < 0) return -1;
    return static_cast<std::int64_t>(info.st_size) - position;
}

// Reverses the order of `rows` rows in place.
void reverse_rows(std::uint8_t* pixels, std::int64_t row_bytes, std::int64_t rows) {
    std::uint8_t scratch[4096];
    for (std::int64_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = pixels + top * row_bytes;
        std::uint8_t* b = pixels + bottom * row_bytes;
        for (std::int64_t done = 0; done < row_bytes;) {
            const std::size_t n = row_bytes - done < static_cast<std::int64_t>(sizeof scratch)
                                      ? static_cast<std::size_t>(row_bytes - done)
                                      : sizeof scratch;
            std::memcpy(scratch, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, scratch, n);
            done += static_cast<std::int64_t>(n);
        }
    }
}

// About this many bytes per piece: small enough to be still in the core's cache
// (512 KiB on the machines measured) when the second pass over it begins.
constexpr std::int64_t PIECE_BYTES = 256 * 1024;
// A pixel buffer this large comes fresh from the system, its pages not there yet.
constexpr std::int64_t FRESH_BUFFER_BYTES = 1024 * 1024;

// Reads the pixel block straight into its buffer, a piece of whole rows at a time,
// and finishes each piece while it is still in the cache: red and blue exchanged,
// and for a file that stores its top row first, the piece read into the place its
// rows take in the bottom-first order and its rows reversed there. One pass over
// memory in all, as for a plain read. The pages of a fresh buffer are faulted in a
// piece at a time just before the read fills them, while the zeroed pages are
// still in the cache.
bool read_pixels(std::FILE* file, std::uint8_t* pixels, std::int64_t row_bytes, std::int64_t rows,
                 int bytes_per_pixel, bool top_first) {
    if (row_bytes == 0) return true;
    const std::int64_t piece_rows = PIECE_BYTES / row_bytes > 0 ? PIECE_BYTES / row_bytes : 1;
    const bool fresh = row_bytes * rows >= FRESH_BUFFER_BYTES;
    for (std::int64_t row = 0; row < rows;) {
        const std::int64_t count = rows - row < piece_rows ? rows - row : piece_rows;
        std::uint8_t* piece = pixels + (top_first ? rows - row - count : row) * row_bytes;
        const auto bytes = static_cast<std::size_t>(count * row_bytes);
        if (fresh) tga_prefault(piece, count * row_bytes);
        if (std::fread(piece, 1, bytes, file) != bytes) return false;
        if (bytes_per_pixel > 2) tga_swap_red_blue(piece, piece, count * row_bytes, bytes_per_pixel);
        if (top_first) reverse_rows(piece, row_bytes, count);
        row += count;
    }
    return true;
}

// Everything after opening the file. Returns the status; sets image->pixels only
// on success.
int load_from(std::FILE* file, TgaImage* image) {
    const Header header = read_header(file, image);
    if (std::ferror(file)) return TGA_ERR_READ;
    // The type decides first, so an empty file (type 0) is "not a TGA type" and a
    // truncated colour-mapped file still says colour-mapped.
    if (image->image_type == 1) return TGA_ERR_COLORMAP;
    if (image->image_type != 2 && image->image_type != 3) return TGA_ERR_TYPE;
    if (!header.complete) return TGA_ERR_READ;
    if (image->width < 0 || image->height < 0) return TGA_ERR_TYPE;

    std::int64_t skip = header.id_length;
    if (header.colour_map_type == 1) {
        skip += static_cast<std::int64_t>(header.colour_map_length) *
                ((header.colour_map_entry_bits + 7) / 8);
    }
    if (!skip_bytes(file, skip)) return TGA_ERR_READ;

    const std::int64_t bytes_per_pixel = tga_bytes_per_pixel(image->bits_per_pixel);
    const std::int64_t row_bytes = static_cast<std::int64_t>(image->width) * bytes_per_pixel;
    const std::int64_t size = row_bytes * image->height;
    const std::int64_t left = bytes_left(file);
    if (left >= 0 && size > left) return TGA_ERR_READ;

    // An empty image still gets a buffer of its own.
    std::uint8_t* pixels = tga_alloc_pixels(size);
    if (!pixels) return TGA_ERR_MEMORY;
    const bool top_first = (header.descriptor & TGA_DESCRIPTOR_TOP_FIRST) != 0;
    if (!read_pixels(file, pixels, row_bytes, image->height, static_cast<int>(bytes_per_pixel), top_first)) {
        std::free(pixels);  // partly filled: never handed out
        return TGA_ERR_READ;
    }
    image->pixels = pixels;
    return TGA_OK;
}

}  // namespace

TgaImage* tga_load(const char* path) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) return nullptr;
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        image->status = TGA_ERR_OPEN;
        return image;
    }
    // The header's small reads share one buffer; the pixels are read in large
    // pieces that bypass it. Its size is fixed here, not left to the file system.
    // On a cache line, like the pixels, so that copying out of it never meets the
    // slow case that tga_alloc_pixels describes.
    alignas(64) char stream_buffer[4096];
    std::setvbuf(file, stream_buffer, _IOFBF, sizeof stream_buffer);
    image->status = load_from(file, image);
    std::fclose(file);
    return image;
}

void tga_free(TgaImage* image) {
    if (!image) return;
    std::free(image->pixels);
    std::free(image);
}
