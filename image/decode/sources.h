// Where the decoder's bytes come from. Internal to the module.

#ifndef TEXTUREN_IMAGE_DECODE_SOURCES_H
#define TEXTUREN_IMAGE_DECODE_SOURCES_H

#include <cstdint>

// A regular file this small is read whole, with one read, into a buffer of its
// size and decoded from there: no stream, no input buffer, no further questions to
// the kernel. Below malloc's threshold for fresh pages from the kernel (128 KiB),
// so the buffer comes from memory the process has already.
constexpr std::int64_t TGA_SMALL_FILE_BYTES = std::int64_t{96} * 1024;

#endif
