// A photo standing behind the camera, as in a room where the teapot faces a
// picture on the wall: tgatool reflect's sphere map of a photo.

#ifndef TEXTUREN_TOOLS_PHOTO_ENVIRONMENT_H
#define TEXTUREN_TOOLS_PHOTO_ENVIRONMENT_H

#include "texturen/tga.h"

#include <cstdint>

// A `size` x `size` sphere map (RGB, bottom row first, malloc'd; tga_write takes
// it over) in which the teapot's body shows the whole decoded photo `image` (8-bit
// grey, 24- or 32-bit colour; alpha is dropped) over its front, upright, reading
// left to right, at the photo's own aspect ratio; every other direction shows a
// quiet surround of the photo's edge colours. Null when the photo is empty or the
// memory cannot be had.
std::uint8_t* reflect_photo(const TgaImage& image, int size);

#endif
