// The page-fault tricks that make large pixel buffers cheap to fill: the one
// place that asks the system about pages. Internal to the module.
//
// Linux only; elsewhere a buffer is taken as fresh and the hint does nothing,
// and the pages simply fault in as they are written.

#ifndef TEXTUREN_IMAGE_PLATFORM_PAGES_H
#define TEXTUREN_IMAGE_PLATFORM_PAGES_H

#include <cstdint>

// The page size the module lays buffers out by: the kernel copies a file's bytes
// fastest into memory at the same offset within a 4096-byte page, and writes whole
// pages of a file best from page-aligned memory.
constexpr std::int64_t TGA_PAGE_BYTES = 4096;

// Whether the pages of a pixel buffer of `size` bytes from tga_alloc_pixels are
// still to come from the system, and worth faulting in with tga_prefault. A buffer
// of 1 MiB or more usually comes fresh, but malloc also hands such a buffer out
// again after a picture of its size was released, with its pages all there:
// faulting them in again would only walk them, a fifth of a 1 MiB decode. The
// buffer's first whole page tells which.
bool tga_pages_fresh(const std::uint8_t* begin, std::int64_t size);

// Asks the system to fault in the pages of [begin, begin + size) now, in one call,
// before they are written: far cheaper than taking the faults one page at a time
// during a copy into fresh memory (a quarter of a large load on the machines
// measured). Only whole pages within the range; a hint that systems without it
// ignore, after which the pages simply fault in as they are written.
void tga_prefault(std::uint8_t* begin, std::int64_t size);

#endif
