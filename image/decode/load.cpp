// The reader of uncompressed files: tga_load.

#include "decode/rows.h"
#include "format/layout.h"
#include "record/pixels.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Everything after opening the file. Returns the status; sets image->pixels only
// on success.
int load_from(std::FILE* file, TgaImage* image) {
    const TgaFileHeader header = tga_read_file_header(file, image);
    if (std::ferror(file)) return TGA_ERR_READ;
    // The type decides first, so an empty file (type 0) is "not a TGA type" and a
    // truncated colour-mapped file still says colour-mapped.
    if (image->image_type == 1) return TGA_ERR_COLORMAP;
    if (image->image_type != 2 && image->image_type != 3) return TGA_ERR_TYPE;
    if (!header.complete) return TGA_ERR_READ;
    if (image->width < 0 || image->height < 0) return TGA_ERR_TYPE;
    // 15 bits and the like (tga_decode reads them).
    if (!tga_load_takes_depth(image->bits_per_pixel)) return TGA_ERR_TYPE;

    if (!tga_skip_bytes(file, tga_bytes_before_pixels(header) - TGA_HEADER_SIZE)) return TGA_ERR_READ;

    const std::int64_t bytes_per_pixel = tga_load_pixel_bytes(image->bits_per_pixel);
    const std::int64_t row_bytes = static_cast<std::int64_t>(image->width) * bytes_per_pixel;
    const std::int64_t size = tga_uncompressed_bytes(header, static_cast<int>(bytes_per_pixel));
    const std::int64_t left = tga_bytes_left(file);
    if (left >= 0 && size > left) return TGA_ERR_READ;

    // An empty image still gets a buffer of its own.
    std::uint8_t* pixels = tga_alloc_pixels(size);
    if (!pixels) return TGA_ERR_MEMORY;
    const bool top_first = (header.descriptor & TGA_DESCRIPTOR_TOP_FIRST) != 0;
    if (!tga_read_rows(file, pixels, row_bytes, image->height, static_cast<int>(bytes_per_pixel), top_first)) {
        std::free(pixels);  // partly filled: never handed out
        return TGA_ERR_READ;
    }
    image->pixels = pixels;
    return TGA_OK;
}

}  // namespace

TgaImage* tga_load(const char* path) { return tga_read_file(path, load_from); }
