// The reader of uncompressed files: tga_load.

#include "decode/rows.h"
#include "format/layout.h"
#include "format/parse.h"
#include "format/reasons.h"
#include "record/pixels.h"
#include "texturen/tga.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Everything after opening the file. Returns the status; sets image->pixels only
// on success. Notes in `refusal` what a refusal's reason needs.
int load_from(std::FILE* file, TgaImage* image, TgaRefusal* refusal) {
    const TgaFileHeader header = tga_read_file_header(file, image);
    refusal->header = header;
    if (std::ferror(file)) {
        refusal->error = errno;
        return TGA_ERR_READ;
    }
    const std::int64_t after_header = tga_bytes_left(file);
    refusal->input_size = after_header < 0 ? -1 : after_header + std::ftell(file);
    const int status = tga_load_status(header, refusal->input_size);
    if (status != TGA_OK) return status;

    if (!tga_skip_bytes(file, tga_bytes_before_pixels(header) - TGA_HEADER_SIZE)) return TGA_ERR_READ;

    const std::int64_t bytes_per_pixel = tga_bytes_per_pixel(image->bits_per_pixel);
    const std::int64_t row_bytes = static_cast<std::int64_t>(image->width) * bytes_per_pixel;
    const std::int64_t size = tga_uncompressed_bytes(header, static_cast<int>(bytes_per_pixel));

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

TgaImage* tga_load(const char* path) {
    TgaRefusal refusal{};
    refusal.load = true;
    TgaImage* image = tga_read_file(path, load_from, &refusal);
    if (image) tga_explain(image, refusal);
    return image;
}
