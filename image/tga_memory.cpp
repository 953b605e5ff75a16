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

void tga_prefault(std::uint8_t* begin, std::int64_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t start = (first + page - 1) / page * page;
    const std::uintptr_t end = (first + static_cast<std::uintptr_t>(size)) / page * page;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)size;
#endif
}
