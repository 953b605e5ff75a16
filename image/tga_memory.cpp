// Pixel buffers: malloc-family memory, so that free() and C callers agree.

#include "tga_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t LINE_BYTES = 64;
constexpr std::int64_t FRESH_BUFFER_BYTES = std::int64_t{1024} * 1024;

}  // namespace

std::uint8_t* tga_alloc_pixels(std::int64_t size) {
    if (size < 1) size = 1;  // malloc(0) may return null
    if (static_cast<std::uint64_t>(size) > SIZE_MAX / 2) return nullptr;
    // aligned_alloc's memory is malloc's kind: free and realloc take it. Its size is
    // a whole number of lines, as C asks.
    const std::size_t bytes = (static_cast<std::size_t>(size) + LINE_BYTES - 1) / LINE_BYTES * LINE_BYTES;
    return static_cast<std::uint8_t*>(std::aligned_alloc(LINE_BYTES, bytes));
}

bool tga_pages_fresh(const std::uint8_t* begin, std::int64_t size) {
    if (size < FRESH_BUFFER_BYTES) return false;
#if defined(__linux__)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    unsigned char resident = 0;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the page bound is arithmetic on the address itself
    const bool there = mincore(reinterpret_cast<void*>(first), page, &resident) == 0 && (resident & 1) != 0;
    return !there;
#else
    return true;
#endif
}

// NOLINTNEXTLINE(readability-non-const-parameter): it readies the pages for writing; const would say otherwise
void tga_prefault(std::uint8_t* begin, std::int64_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t start = (first + page - 1) / page * page;
    const std::uintptr_t end = (first + static_cast<std::uintptr_t>(size)) / page * page;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): page bounds are arithmetic on the address itself
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)size;
#endif
}
