// Pixel buffers. Internal to the module.

#ifndef TEXTUREN_IMAGE_TGA_MEMORY_H
#define TEXTUREN_IMAGE_TGA_MEMORY_H

#include <cstdint>

namespace texturen::detail {

// A buffer of `size` bytes (at least one) that free() releases, or null. It starts
// on a 64-byte boundary, so that the kernel's copy of a file's pixels into it never
// meets its slow case (destination 1 to 31 bytes past the source modulo 4096: the
// pixels start at file offset 18, 46 bytes short of a boundary).
std::uint8_t* alloc_pixels(std::int64_t size);

}  // namespace texturen::detail

#endif
