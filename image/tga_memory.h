// Pixel buffers and the module's scratch size. Internal to the module.

#ifndef TEXTUREN_IMAGE_TGA_MEMORY_H
#define TEXTUREN_IMAGE_TGA_MEMORY_H

#include <cstdint>

// Loops that stream a whole picture work through it in pieces of about this many
// bytes, small enough that a piece is still in the core's cache when its second
// pass (the red/blue exchange after a read) reaches it. The writer's staging
// buffer holds one piece; it is the largest scratch any operation takes.
constexpr std::int64_t TGA_PIECE_BYTES = 256 * 1024;

// A buffer of `size` bytes (at least one) that free() releases, or null. Large
// buffers are backed by huge pages where the system offers them: a large load
// otherwise spends most of its time taking one page fault per 4 KiB.
std::uint8_t* tga_alloc_pixels(std::int64_t size);

#endif
