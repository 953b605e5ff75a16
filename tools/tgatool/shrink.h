// A decoded picture made smaller for the viewer: a camera's 24 megapixels cost
// memory and start-up time and show no more on a teapot.

#ifndef TEXTUREN_TOOLS_SHRINK_H
#define TEXTUREN_TOOLS_SHRINK_H

#include "texturen/tga.h"

#include <cstdint>

// The picture `image` (8-bit grey, 24- or 32-bit colour, as the decoder gives it)
// at most `longest` pixels on its longer side, the shorter side in proportion and
// rounded; each new pixel is the mean of the area of old ones it covers, so that
// fine detail averages out instead of flickering. Same form, bottom row first,
// malloc'd (tga_write takes it over); `width` and `height` receive the new size.
// A picture within `longest` comes back as a copy. Null when the memory cannot be
// had or the picture is empty.
std::uint8_t* shrink_to_fit(const TgaImage& image, int longest, int* width, int* height);

// The longest side of a picture laid on as it is (tgatool show --as-is, and the
// web page's): a camera's 24 megapixels cost memory and start-up time and show
// no more on a teapot.
constexpr int AS_IS_SIDE = 1024;

// Turns the 32-bit colour picture `image` into 24-bit colour in place, each pixel
// laid over white by its alpha, as most viewers show transparent parts.
void lay_over_white(TgaImage* image);

#endif
