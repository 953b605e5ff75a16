// PNG files written through libpng's simplified interface, which takes the rows
// bottom first as they lie (a negative row stride) and keeps every byte exact.

#include "png_write.h"

#include <png.h>

#include <cerrno>
#include <cstdio>

namespace {

// libpng's format for the module's depth, or -1.
int png_format(int bits) {
    switch (bits) {
        case 8: return PNG_FORMAT_GRAY;
        case 24: return PNG_FORMAT_RGB;
        case 32: return PNG_FORMAT_RGBA;
        default: return -1;
    }
}

}  // namespace

int png_write(const char* path, const TgaImage& image) {
    const int format = png_format(image.bits_per_pixel);
    if (format < 0 || image.width <= 0 || image.height <= 0 || !image.pixels) return TGA_ERR_TYPE;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = static_cast<png_uint_32>(format);

    std::FILE* file = std::fopen(path, "wbe");  // e: close-on-exec, as the module's files
    if (!file) return TGA_ERR_OPEN;
    // Negative: the buffer's first row is the picture's bottom one.
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png));
    errno = 0;
    bool ok = png_image_write_to_stdio(&png, file, 0, image.pixels, stride, nullptr) != 0;
    // libpng fails for its own reasons (its memory) or for the file's, which leave
    // their reason in errno and the stream's error flag.
    const int status = ok || std::ferror(file) ? TGA_ERR_WRITE : TGA_ERR_MEMORY;
    if (ok) ok = std::fflush(file) == 0;
    int error = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    png_image_free(&png);
    if (ok) return TGA_OK;
    errno = status == TGA_ERR_MEMORY ? 0 : error;
    return status;
}
