// The record every reader here returns, its refusals and its pixel buffer.

#include "result.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// A reader takes a zeroed record, has the picture's sides and depth checked, and only then asks
// for the pixel buffer, whose size comes from the fields the check filled in. A failed check or
// allocation goes through one refusal routine, which leaves a status, a reason and no pixels, so
// the record itself can still be handed to the caller.
TgaImage* picture_record() { return static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage))); }

int picture_refuse(TgaImage* image, int status, const char* format, const char* text, ...) {
    image->status = status;
    // The prefix's length is where the caller's text starts: "the WebP " is 9 characters, so the
    // text goes in from index 9 with 9 bytes less room. The format name must be short enough for
    // the prefix to fit.
    const int start = std::snprintf(image->reason, sizeof image->reason, "the %s ", format);
    std::va_list arguments;
    va_start(arguments, text);
    std::vsnprintf(image->reason + start, sizeof image->reason - static_cast<std::size_t>(start), text, arguments);
    va_end(arguments);
    // A refusal may come before the buffer exists (freeing null does nothing) or after a decoder
    // has partly filled it; the null keeps a later free from releasing it twice.
    std::free(image->pixels);
    image->pixels = nullptr;
    return status;
}

int picture_check_size(TgaImage* image, const char* format, std::int64_t width, std::int64_t height, int bits,
                       std::uint64_t most_bytes) {
    if (width <= PICTURE_LARGEST_SIDE) image->width = static_cast<std::int16_t>(width);
    if (height <= PICTURE_LARGEST_SIDE) image->height = static_cast<std::int16_t>(height);
    if (width < 1 || height < 1)
        return picture_refuse(image, TGA_ERR_TYPE, format, "picture declares %lld x %lld pixels, which is none",
                              static_cast<long long>(width), static_cast<long long>(height));
    if (width > PICTURE_LARGEST_SIDE || height > PICTURE_LARGEST_SIDE)
        return picture_refuse(image, TGA_ERR_TYPE, format,
                              "picture is %lld x %lld pixels: tgatool takes sides of "
                              "at most %d",
                              static_cast<long long>(width), static_cast<long long>(height), PICTURE_LARGEST_SIDE);
    // Both sides are in range by now, so the 64-bit product cannot overflow: 1000 x 500 at 24 bits
    // gives 1,500,000 bytes. Exactly `most_bytes` still passes.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(bits / 8);
    if (bytes > most_bytes)
        return picture_refuse(image, TGA_ERR_MEMORY, format,
                              "picture's %lld x %lld pixels take %llu bytes decoded, more than the %llu allowed",
                              static_cast<long long>(width), static_cast<long long>(height),
                              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(most_bytes));
    image->bits_per_pixel = static_cast<std::uint8_t>(bits);
    // TGA's own numbers for uncompressed pictures: 3 is grey-scale, 2 is true colour.
    image->image_type = bits == 8 ? 3 : 2;
    return TGA_OK;
}

std::size_t picture_bytes(const TgaImage& image) {
    return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
           static_cast<std::size_t>(image.bits_per_pixel / 8);
}

int picture_allocate(TgaImage* image, const char* format) {
    image->pixels = static_cast<std::uint8_t*>(std::malloc(picture_bytes(*image)));
    if (!image->pixels) return picture_refuse(image, TGA_ERR_MEMORY, format, "picture's pixels do not fit in memory");
    return TGA_OK;
}
