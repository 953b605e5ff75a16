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

// Copies `count` pixels from `from` to `to` (not overlapping), red and blue
// exchanged for 3 and 4 bytes, as swap_red_blue does. Quick for a few dozen
// pixels: it may read up to LITERAL_SLACK bytes past the pixels and write as
// far past them (bytes of no meaning, to be overwritten), so both buffers must
// have that many more.
constexpr std::int64_t LITERAL_SLACK = 32;
using LiteralCopy = void (*)(std::uint8_t* to, const std::uint8_t* from, std::int64_t count);

// The copy for pixels of `bytes_per_pixel` (1, 3 or 4) bytes, chosen once for a
// row rather than once a packet.
LiteralCopy literal_copy(int bytes_per_pixel);

}  // namespace texturen::detail

#endif
