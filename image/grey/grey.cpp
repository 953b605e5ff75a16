// Grey-scale conversion: tga_to_grey, in place (the formula itself is in
// simd/grey_kernels.cpp).

#include "simd/grey_kernels.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdlib>

using namespace texturen::detail;

void tga_to_grey(TgaImage* image) {
    if (!image || image->bits_per_pixel == 8 || !image->pixels) return;
    const int bytes_per_pixel = image->bits_per_pixel / 8;
    // Fewer than three bytes per pixel hold no R, G and B to weigh.
    if (bytes_per_pixel < 3 || image->width < 0 || image->height < 0) return;
    const std::int64_t count = static_cast<std::int64_t>(image->width) * image->height;
    // The grey bytes fill the front of the pixel buffer itself: every pixel is read
    // before its grey byte is stored, and the reading runs ahead of the writing
    // (three or more bytes read for each one written). A new buffer would cost a
    // page fault for every 4 KiB of it, more than the conversion itself takes.
    std::uint8_t* pixels = image->pixels;
    grey_pixels(pixels, pixels, count, bytes_per_pixel);
    // Then the buffer shrinks to the grey bytes (a shrinking realloc keeps them and,
    // for a large buffer, returns the rest of its pages). Should it fail, the buffer
    // stays as large as it was, which is still correct. An empty image keeps a
    // buffer of its own.
    auto* shrunk = static_cast<std::uint8_t*>(std::realloc(pixels, static_cast<std::size_t>(count > 0 ? count : 1)));
    image->pixels = shrunk ? shrunk : pixels;
    image->bits_per_pixel = 8;
    image->image_type = 3;
}
