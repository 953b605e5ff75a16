// Pixel buffers: malloc-family memory, so that free() and C callers agree.

#include "tga_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t LINE_BYTES = 64;
constexpr std::size_t HUGE_PAGE_BYTES = 2 * 1024 * 1024;
// Below this, the tail of the last huge page would waste too large a share.
constexpr std::int64_t HUGE_PAGE_MIN_BUFFER = 4 * 1024 * 1024;

}  // namespace

std::uint8_t* tga_alloc_pixels(std::int64_t size) {
    if (size < 1) size = 1;  // malloc(0) may return null
    if (static_cast<std::uint64_t>(size) > SIZE_MAX / 2) return nullptr;
    const auto bytes = static_cast<std::size_t>(size);
    // posix_memalign's memory is released by free() like malloc's.
    void* buffer = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size >= HUGE_PAGE_MIN_BUFFER) {
        // The advice needs a start on a huge-page boundary to have whole pages to
        // work with, and is only a hint: where the system refuses, small pages serve.
        if (posix_memalign(&buffer, HUGE_PAGE_BYTES, bytes) != 0) return nullptr;
        madvise(buffer, bytes, MADV_HUGEPAGE);
        return static_cast<std::uint8_t*>(buffer);
    }
#endif
    if (posix_memalign(&buffer, LINE_BYTES, bytes) != 0) return nullptr;
    return static_cast<std::uint8_t*>(buffer);
}
