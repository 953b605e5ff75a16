// Bytes on the heap in a block that ends where they end, so that the sanitizer
// build sees a kernel's load or store past the end (and, with no shift, before
// the start).

#ifndef TEXTUREN_TESTS_EXACT_BYTES_H
#define TEXTUREN_TESTS_EXACT_BYTES_H

#include "tga_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// `bytes`, `shift` bytes into their block.
struct Exact {
    std::uint8_t* block;
    std::uint8_t* data;
    Exact(const Bytes& bytes, int shift) {
        const std::size_t size = bytes.size() + static_cast<std::size_t>(shift);
        block = static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1));
        data = block + shift;
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    }
    ~Exact() { std::free(block); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
};

#endif
