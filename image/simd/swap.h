// Moving pixels between memory order and file order. Internal to the module.

#ifndef TEXTUREN_IMAGE_TGA_SWAP_H
#define TEXTUREN_IMAGE_TGA_SWAP_H

#include <cstdint>

namespace texturen::detail {

// Copies `size` bytes of pixels of `bytes_per_pixel` (3 or more) bytes each from
// `from` to `to`, exchanging the first and third byte of every pixel: R, G, B <->
// B, G, R; further bytes (alpha) stay in place. The same exchange turns file order
// into memory order and back. `to` may equal `from` (in place); otherwise the two
// ranges must not overlap. A partial pixel at the end is left alone.
void swap_red_blue(std::uint8_t* to, const std::uint8_t* from, std::int64_t size, int bytes_per_pixel);

// Copies `size` bytes from `from` to `to` (not overlapping), as memcpy does, but
// at full speed also when `to` lies a few bytes past `from` modulo the 4096-byte
// page, where the C library's large-copy path slows down many times over. The
// writer's staging copies of 1- and 2-byte pixels land at just such distances.
void copy_bytes(std::uint8_t* to, const std::uint8_t* from, std::int64_t size);

}  // namespace texturen::detail

#endif
