// A user's picture as an environment reads it: RGB, small enough to look up
// without aliasing, and looked up between its pixels.

#ifndef TEXTUREN_TOOLS_PICTURE_LOOKUP_H
#define TEXTUREN_TOOLS_PICTURE_LOOKUP_H

#include "sphere_map.h"
#include "texturen/tga.h"

#include <cstdint>
#include <vector>

// R, G, B a pixel, bottom row first, as in a TgaImage.
struct PictureLookup {
    int width;
    int height;
    std::vector<std::uint8_t> rgb;
};

// The decoded picture (8-bit grey, 24- or 32-bit colour, as tga_decode gives;
// alpha is dropped) as RGB, halved with a 2 x 2 box until its width is at most
// `max_width` and its height at most `max_height`: a sphere map holds far fewer
// texels than a camera's picture has pixels, and 3 x 3 samples a texel would
// alias on the rest. Empty when the picture is empty or not of those depths.
PictureLookup make_picture_lookup(const TgaImage& image, int max_width, int max_height);

// The colour at (u, v), each 0..1 from the picture's left and bottom edges,
// bilinear between pixel centres. Across the left and right edges it wraps round
// when `wrap` is set (a panorama) and stays at the edge pixel otherwise; across
// the top and bottom it stays at the edge row.
Vector picture_colour(const PictureLookup& picture, double u, double v, bool wrap);

#endif
