// Pixel buffers. Internal to the module.

#ifndef TEXTUREN_IMAGE_TGA_MEMORY_H
#define TEXTUREN_IMAGE_TGA_MEMORY_H

#include <cstdint>

// A buffer of `size` bytes (at least one) that free() releases, or null. It starts
// on a 64-byte boundary, so that the kernel's copy of a file's pixels into it never
// meets its slow case (destination 1 to 31 bytes past the source modulo 4096: the
// pixels start at file offset 18, 46 bytes short of a boundary).
std::uint8_t* tga_alloc_pixels(std::int64_t size);

// Asks the system to fault in the pages of [begin, begin + size) now, in one call,
// before they are written: far cheaper than taking the faults one page at a time
// during a copy into fresh memory (a quarter of a large load on the machines
// measured). Only whole pages within the range; a hint that systems without it
// ignore, after which the pages simply fault in as they are written.
void tga_prefault(std::uint8_t* begin, std::int64_t size);

#endif
