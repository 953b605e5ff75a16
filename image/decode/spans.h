// Spans of result pixels: one pixel repeated, a row mirrored. Internal to the
// module.

#ifndef TEXTUREN_IMAGE_DECODE_SPANS_H
#define TEXTUREN_IMAGE_DECODE_SPANS_H

#include <cstdint>

namespace texturen::detail {

// Writes `count` copies of the result pixel `pixel`, `out_bytes` (1, 3 or 4)
// bytes each, to `to`: a run-length packet's run. Exactly their bytes.
void repeat_pixel(std::uint8_t* to, const std::uint8_t* pixel, int out_bytes, std::int64_t count);

// Reverses the order of the `width` pixels of one row, `out_bytes` bytes each:
// a row the file stores right to left.
void mirror_row(std::uint8_t* row, std::int64_t width, int out_bytes);

}  // namespace texturen::detail

#endif
