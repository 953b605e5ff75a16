// Asking Linux about the pages of a pixel buffer, and faulting them in ahead.

#include "platform/pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace texturen::detail {

namespace {

// Below this, malloc's buffers come from memory the process has already.
constexpr std::int64_t FRESH_BUFFER_BYTES = std::int64_t{1024} * 1024;

}  // namespace

bool pages_fresh(const std::uint8_t* begin, std::int64_t size) {
    if (size < FRESH_BUFFER_BYTES) return false;
#if defined(__linux__)
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    unsigned char resident = 0;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the page bound is arithmetic on the address itself
    const bool there = mincore(reinterpret_cast<void*>(first), page, &resident) == 0 && (resident & 1) != 0;
    return !there;
#else
    (void)begin;
    return true;
#endif
}

// NOLINTNEXTLINE(readability-non-const-parameter): it readies the pages for writing; const would say otherwise
void prefault(std::uint8_t* begin, std::int64_t size) {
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

}  // namespace texturen::detail
