// The largest single allocation a call makes, as the address sanitizer's
// allocator reports every allocation to __sanitizer_malloc_hook when it is linked
// in; in a build without it the hook is never called and every count is 0.
// Included by one file of each fuzz target that counts, whose hook it is.

#ifndef TEXTUREN_FUZZ_LARGEST_ALLOCATION_H
#define TEXTUREN_FUZZ_LARGEST_ALLOCATION_H

#include <cstddef>

namespace fuzz_allocations {
inline bool counting = false;
inline std::size_t largest = 0;
}  // namespace fuzz_allocations

extern "C" void __sanitizer_malloc_hook(const volatile void* /*pointer*/, std::size_t size) {
    if (fuzz_allocations::counting && size > fuzz_allocations::largest) fuzz_allocations::largest = size;
}

// Runs `call` and returns what it returns; `*largest` receives the largest
// allocation made meanwhile.
template <class Call>
auto counting_allocations(std::size_t* largest, Call call) {
    fuzz_allocations::largest = 0;
    fuzz_allocations::counting = true;
    auto result = call();
    fuzz_allocations::counting = false;
    *largest = fuzz_allocations::largest;
    return result;
}

#endif
