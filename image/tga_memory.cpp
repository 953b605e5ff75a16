// Pixel buffers: malloc-family memory, so that free() and C callers agree.

#include "tga_memory.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t LINE_BYTES = 64;

}  // namespace

std::uint8_t* tga_alloc_pixels(std::int64_t size) {
    if (size < 1) size = 1;  // malloc(0) may return null
    if (static_cast<std::uint64_t>(size) > SIZE_MAX / 2) return nullptr;
    const auto bytes = static_cast<std::size_t>(size);
    // posix_memalign's memory is released by free() like malloc's.
    void* buffer = nullptr;
    if (posix_memalign(&buffer, LINE_BYTES, bytes) != 0) return nullptr;
    return static_cast<std::uint8_t*>(buffer);
}
