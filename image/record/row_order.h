// The order of a buffer's rows reversed, in place: the one way the module and its
// callers turn a picture's rows over (tga_flip_rows). Internal to the module.

#ifndef TEXTUREN_IMAGE_RECORD_ROW_ORDER_H
#define TEXTUREN_IMAGE_RECORD_ROW_ORDER_H

#include <cstdint>

namespace texturen::detail {

// Reverses the order of `rows` rows of `row_bytes` bytes each at `pixels`, in
// place, through a piece of stack: no memory of its own.
void reverse_rows(std::uint8_t* pixels, std::int64_t row_bytes, std::int64_t rows);

}  // namespace texturen::detail

#endif
