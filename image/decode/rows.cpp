// Reading the header and the uncompressed pixel block, for tga_load and tga_decode.

#include "decode/rows.h"

#include "format/layout.h"
#include "platform/pages.h"
#include "record/pixels.h"
#include "simd/swap.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TgaFileHeader tga_read_file_header(std::FILE* file, TgaImage* image) {
    std::uint8_t bytes[TGA_HEADER_SIZE];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
    const TgaFileHeader header = tga_parse_header(bytes, got);
    tga_header_to_record(header, image);
    return header;
}

bool tga_skip_bytes(std::FILE* file, std::int64_t count) {
    std::uint8_t scratch[4096];
    while (count > 0) {
        const std::size_t want =
            count < static_cast<std::int64_t>(sizeof scratch) ? static_cast<std::size_t>(count) : sizeof scratch;
        if (std::fread(scratch, 1, want, file) != want) return false;
        count -= static_cast<std::int64_t>(want);
    }
    return true;
}

std::int64_t tga_bytes_left(std::FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const long position = std::ftell(file);
    if (position < 0) return -1;
    return static_cast<std::int64_t>(info.st_size) - position;
}

namespace {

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

}  // namespace

// Reads the pixel block straight into its buffer, a piece of whole rows at a time,
// and finishes each piece while it is still in the cache: red and blue exchanged,
// and for a file that stores its top row first, the piece read into the place its
// rows take in the bottom-first order and its rows reversed there. One pass over
// memory in all, as for a plain read. The pages of a fresh buffer are faulted in a
// piece at a time just before the read fills them, while the zeroed pages are
// still in the cache.
bool tga_read_rows(std::FILE* file, std::uint8_t* pixels, std::int64_t row_bytes, std::int64_t rows,
                   int bytes_per_pixel, bool top_first) {
    if (row_bytes == 0) return true;
    const std::int64_t piece_rows = TGA_READ_PIECE_BYTES / row_bytes > 0 ? TGA_READ_PIECE_BYTES / row_bytes : 1;
    const bool fresh = tga_pages_fresh(pixels, row_bytes * rows);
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

TgaImage* tga_read_file(const char* path, int (*read_from)(std::FILE* file, TgaImage* image, TgaRefusal* refusal),
                        TgaRefusal* refusal) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) return nullptr;
    std::FILE* file = path ? std::fopen(path, "rbe") : nullptr;  // e: close-on-exec
    if (!file) {
        image->status = TGA_ERR_OPEN;
        refusal->error = path ? errno : 0;
        return image;
    }
    // Its size fixed here, not left to the file system; on a cache line, like the
    // pixels, so that copying out of it never meets the slow case that
    // tga_alloc_pixels describes.
    alignas(64) char stream_buffer[4096];
    std::setvbuf(file, stream_buffer, _IOFBF, sizeof stream_buffer);
    image->status = read_from(file, image, refusal);
    std::fclose(file);
    return image;
}
