// The project's default texture: a procedural environment (sky with a sun,
// mountains on the horizon, a chequered plain) that reads well as a reflection.

#ifndef TEXTUREN_TOOLS_SAMPLE_PICTURE_H
#define TEXTUREN_TOOLS_SAMPLE_PICTURE_H

#include <cstdint>

constexpr int SAMPLE_PICTURE_SIZE = 256;

// Returns a malloc'd buffer of width * height RGB pixels, bottom row first, ready
// for tga_write (which takes it over); null when it cannot be allocated.
std::uint8_t* make_sample_picture(int width, int height);

#endif
