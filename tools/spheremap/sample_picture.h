// The project's default texture: a sphere map made for the viewer's scene, so
// that the teapot reflects a sky with a sun above a chequered plain.

#ifndef TEXTUREN_TOOLS_SAMPLE_PICTURE_H
#define TEXTUREN_TOOLS_SAMPLE_PICTURE_H

#include <cstdint>

// A power of two, as OpenGL 1.1 wants textures; the visible part of a sphere
// map is a thin ring, so it takes more texels than a picture would.
constexpr int SAMPLE_PICTURE_SIZE = 512;

// Returns a malloc'd buffer of size * size RGB pixels, bottom row first, ready
// for tga_write (which takes it over); null when it cannot be allocated.
std::uint8_t* make_sample_picture(int size);

#endif
