// A photo's EXIF orientation: how the camera was held, read from the Orientation
// tag of the EXIF data in a JPEG's APP1 marker (through libexif), and applied as
// the decoded rows are placed into the record.

#ifndef TEXTUREN_TOOLS_PICTURES_EXIF_ORIENTATION_H
#define TEXTUREN_TOOLS_PICTURES_EXIF_ORIENTATION_H

#include "texturen/tga.h"

#include <cstddef>
#include <cstdint>

// The orientation, 1 to 8, that the EXIF data in `app1` (an APP1 marker's
// `size` bytes, from "Exif\0\0" on) states for the main picture; 1, as stored,
// when it states none or another value.
int exif_orientation(const std::uint8_t* app1, std::size_t size);

// Whether the orientation swaps the picture's sides (5 to 8: a quarter turn).
bool orientation_swaps_sides(int orientation);

// Places `count` stored rows (the stored picture's rows `first_row` on, counted
// from its top, each `stored_width` pixels of `pixel_bytes` bytes) into `image`,
// whose width and height are the picture's as it is seen, where `orientation`
// puts them: the record holds the picture as seen, bottom row first.
void place_oriented_rows(TgaImage* image, int orientation, const std::uint8_t* rows, int first_row, int count,
                         int stored_width, int stored_height, int pixel_bytes);

#endif
