// Grey-scale conversion: tga_to_grey.
//
// This file is compiled without floating-point contraction: a fused multiply-add
// rounds once where the formula rounds twice, and that turns (7, 7, 7) into 6.

#include "tga.h"

#include <cstdlib>

namespace {

constexpr double RED_WEIGHT = 0.30;
constexpr double GREEN_WEIGHT = 0.59;
constexpr double BLUE_WEIGHT = 0.11;

}  // namespace

void tga_to_grey(TgaImage* image) {
    if (!image || image->bits_per_pixel == 8 || !image->pixels) return;
    const int bytes_per_pixel = image->bits_per_pixel / 8;
    // Fewer than three bytes per pixel hold no R, G and B to weigh.
    if (bytes_per_pixel < 3 || image->width < 0 || image->height < 0) return;
    const std::int64_t count = static_cast<std::int64_t>(image->width) * image->height;
    auto* grey = static_cast<std::uint8_t*>(std::malloc(count > 0 ? static_cast<std::size_t>(count) : 1));
    if (!grey) return;
    const std::uint8_t* pixel = image->pixels;
    for (std::int64_t i = 0; i < count; ++i, pixel += bytes_per_pixel) {
        const double g = (RED_WEIGHT * pixel[0] + GREEN_WEIGHT * pixel[1]) + BLUE_WEIGHT * pixel[2];
        grey[i] = static_cast<std::uint8_t>(g);  // truncates toward zero
    }
    std::free(image->pixels);
    image->pixels = grey;
    image->bits_per_pixel = 8;
    image->image_type = 3;
}
