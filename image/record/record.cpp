// The record and its pixel buffer: malloc-family memory, so that free() and C
// callers agree.

#include "record/pixels.h"

#include "texturen/tga.h"

#include <cstdint>
#include <cstdlib>

namespace texturen::detail {

namespace {

constexpr std::size_t LINE_BYTES = 64;

}  // namespace

std::uint8_t* alloc_pixels(std::int64_t size) {
    if (size < 1) size = 1;  // malloc(0) may return null
    if (static_cast<std::uint64_t>(size) > SIZE_MAX / 2) return nullptr;
    // aligned_alloc's memory is malloc's kind: free and realloc take it. Its size is
    // a whole number of lines, as C asks.
    const std::size_t bytes = (static_cast<std::size_t>(size) + LINE_BYTES - 1) / LINE_BYTES * LINE_BYTES;
    return static_cast<std::uint8_t*>(std::aligned_alloc(LINE_BYTES, bytes));
}

}  // namespace texturen::detail

void tga_free(TgaImage* image) {
    if (!image) return;
    std::free(image->pixels);
    std::free(image);
}
