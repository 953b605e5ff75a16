// The reader's path: an uncompressed file's pixel block, as it lies, straight into
// the result, for tga_load and for the files that tga_decode needs do no more
// with (rows_as_they_lie). Internal to the module.

#ifndef TEXTUREN_IMAGE_DECODE_ROWS_H
#define TEXTUREN_IMAGE_DECODE_ROWS_H

#include "format/parse.h"
#include "source/source.h"

#include <cstdint>

namespace texturen::detail {

// Reads the pixels of an uncompressed file, `bytes_per_pixel` bytes each, with
// `in` standing just past the header: into a new buffer, in memory order (red and
// blue exchanged for 3 or more bytes per pixel) and bottom row first also when
// the file stores its top row first. Returns the status; sets *pixels only on
// success (an empty picture still gets a buffer of its own).
int read_pixel_block(Source& in, const FileHeader& header, int bytes_per_pixel, std::uint8_t** pixels);

}  // namespace texturen::detail

#endif
