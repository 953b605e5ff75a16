// An equirectangular panorama all round the teapot: tgatool reflect --panorama's
// sphere map.

#ifndef TEXTUREN_TOOLS_PANORAMA_ENVIRONMENT_H
#define TEXTUREN_TOOLS_PANORAMA_ENVIRONMENT_H

#include "texturen/tga.h"

#include <cstdint>

// A `size` x `size` sphere map (RGB, bottom row first, malloc'd; tga_write takes
// it over) in which the teapot reflects the decoded panorama `image` (8-bit grey, 24- or
// 32-bit colour; alpha is dropped) as a mirror would: 360 degrees across, left to
// right as seen from where the camera stands, 180 degrees from the top row (straight
// up) to the bottom row (straight down), its middle behind the camera so that the
// body's front shows it. Any aspect ratio is taken as those angles. Null when the
// panorama is empty or the memory cannot be had.
std::uint8_t* reflect_panorama(const TgaImage& image, int size);

#endif
