// The page tricks that make large buffers cheap to fill and files cheap to copy:
// the one place that knows about pages. Internal to the module.
//
// Three of them: bytes placed at the offset within a page that they have in the
// file (page_offset: the decoder's input buffer, the writers' staging), and a
// fresh buffer's pages faulted in ahead of the writing (pages_fresh and
// prefault: the readers' result, a piece of rows at a time, all through
// decode/placement.h; tga_encode's file in memory, whole). Asking the system is
// Linux only; elsewhere a buffer is taken as fresh and the hint does nothing, and
// the pages simply fault in as they are written.

#ifndef TEXTUREN_IMAGE_PLATFORM_PAGES_H
#define TEXTUREN_IMAGE_PLATFORM_PAGES_H

#include <cstddef>
#include <cstdint>

namespace texturen::detail {

// The page size the module lays buffers out by: the kernel copies a file's bytes
// fastest into memory at the same offset within a 4096-byte page, and writes whole
// pages of a file best from page-aligned memory.
constexpr std::int64_t PAGE_BYTES = 4096;

// Where in a buffer that starts on a page the byte at file offset `offset` goes,
// so that it keeps the offset within the page that it has in the file.
inline std::size_t page_offset(std::int64_t offset) { return static_cast<std::size_t>(offset % PAGE_BYTES); }

// Whether the pages of a pixel buffer of `size` bytes from alloc_pixels are
// still to come from the system, and worth faulting in with prefault. A buffer
// of 1 MiB or more usually comes fresh, but malloc also hands such a buffer out
// again after a picture of its size was released, with its pages all there:
// faulting them in again would only walk them, a cost of its own. The
// buffer's first whole page tells which.
bool pages_fresh(const std::uint8_t* begin, std::int64_t size);

// Asks the system to fault in the pages of [begin, begin + size) now, in one call,
// before they are written: far cheaper than taking the faults one page at a time
// during a copy into fresh memory (docs/performance.md has the figures). Only
// whole pages within the range; a hint that systems without it ignore, after
// which the pages simply fault in as they are written.
void prefault(std::uint8_t* begin, std::int64_t size);

}  // namespace texturen::detail

#endif
