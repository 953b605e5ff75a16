/*
 * Turns a decoded picture into plain RGB bytes small enough to sample cleanly, then gives its
 * colour at any fractional position by blending the four nearest pixels. A lookup is built once
 * and then read for many texels. Rows keep the order of the source, so v = 0 is the first stored
 * row, the bottom one. A width of 0 marks a picture that cannot be used, and callers must test for
 * it before asking for a colour.
 */
#include "picture_lookup.h"

#include <cmath>
#include <cstddef>

namespace {

// One 2 x 2 box a pixel; an odd last row or column is paired with itself.
PictureLookup halved(const PictureLookup& picture) {
    // Rounded up, so 5 x 3 becomes 3 x 2 and no side ever reaches 0.
    PictureLookup out{(picture.width + 1) / 2, (picture.height + 1) / 2, {}};
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    std::uint8_t* to = out.rgb.data();
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row0 = &picture.rgb[static_cast<std::size_t>(2 * y) * picture.width * 3];
        const int y1 = 2 * y + 1 < picture.height ? 2 * y + 1 : 2 * y;
        const std::uint8_t* row1 = &picture.rgb[static_cast<std::size_t>(y1) * picture.width * 3];
        for (int x = 0; x < out.width; ++x) {
            // Byte offsets, not pixels: in a row 5 wide, x = 2 gives 12 for both.
            const int x0 = 2 * x * 3, x1 = (2 * x + 1 < picture.width ? 2 * x + 1 : 2 * x) * 3;
            // The added 2 rounds to nearest: 10, 10, 11 and 11 give 11, not 10.
            for (int c = 0; c < 3; ++c) {
                *to++ = static_cast<std::uint8_t>((row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c] + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace

// Both sides halve together even if only one is too large: with limits of 2048 x 1024, 5000 x 2000
// ends at 1250 x 500. Limits must be at least 1, as a 1 x 1 picture halves to itself.
PictureLookup make_picture_lookup(const TgaImage& image, int max_width, int max_height) {
    PictureLookup picture{0, 0, {}};
    const int bytes = image.bits_per_pixel / 8;
    if (image.width <= 0 || image.height <= 0 || !image.pixels || (bytes != 1 && bytes != 3 && bytes != 4)) {
        return picture;
    }
    picture.width = image.width;
    picture.height = image.height;
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    picture.rgb.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* from = image.pixels + i * bytes;
        for (int c = 0; c < 3; ++c) picture.rgb[3 * i + c] = from[bytes == 1 ? 0 : c];
    }
    while (picture.width > max_width || picture.height > max_height) picture = halved(picture);
    return picture;
}

Vector picture_colour(const PictureLookup& picture, double u, double v, bool wrap) {
    // Pixel centres lie at halves: at width 4, u = 0.5 gives x = 1.5, an equal blend of pixels 1
    // and 2.
    const double x = u * picture.width - 0.5, y = v * picture.height - 0.5;
    const double fx = std::floor(x), fy = std::floor(y);
    const double ax = x - fx, ay = y - fy;
    int x0 = static_cast<int>(fx), x1 = x0 + 1;
    int y0 = static_cast<int>(fy), y1 = y0 + 1;
    if (wrap) {
        // The remainder of a negative number is negative, hence the added width: at width 4, -1
        // becomes 3, joining the left end to the right.
        x0 = ((x0 % picture.width) + picture.width) % picture.width;
        x1 = ((x1 % picture.width) + picture.width) % picture.width;
    } else {
        x0 = x0 < 0 ? 0 : (x0 >= picture.width ? picture.width - 1 : x0);
        x1 = x1 < 0 ? 0 : (x1 >= picture.width ? picture.width - 1 : x1);
    }
    // Rows are clamped even when columns wrap, since a panorama's top and bottom do not meet.
    y0 = y0 < 0 ? 0 : (y0 >= picture.height ? picture.height - 1 : y0);
    y1 = y1 < 0 ? 0 : (y1 >= picture.height ? picture.height - 1 : y1);
    const auto at = [&](int px, int py) {
        const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(py) * picture.width + px) * 3];
        return Vector{static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
    };
    return mix(mix(at(x0, y0), at(x1, y0), ax), mix(at(x0, y1), at(x1, y1), ax), ay);
}
