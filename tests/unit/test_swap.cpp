// The red/blue exchange and the staging copy: the AVX2 forms against the plain
// meaning, at every length up to a few blocks, at every start within a vector, in
// place and between buffers.

#include "plain_loops.h"
#include "simd/swap.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// `bytes` on the heap, `shift` bytes into a block that ends with them, so that the
// sanitizer build sees a load or store past the end (and, with no shift, before
// the start).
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

TEST(Swap, EveryLengthAndStartInPlaceAndBetweenBuffers) {
    for (bool plain : LOOP_FORMS) {
        LoopForm form(plain);
        SCOPED_TRACE(loop_form_name(plain));
        for (int bytes_per_pixel : {3, 4, 5}) {
            for (int pixels = 0; pixels <= 200; ++pixels) {
                for (int shift : {0, 1, 2, 7, 31}) {
                    const Bytes before = noise(static_cast<std::size_t>(pixels * bytes_per_pixel),
                                               static_cast<std::uint32_t>(pixels * 40 + shift));
                    const Bytes expected = swapped(before, bytes_per_pixel);
                    const auto size = static_cast<std::int64_t>(before.size());
                    Exact in_place(before, shift);
                    tga_swap_red_blue(in_place.data, in_place.data, size, bytes_per_pixel);
                    Exact from(before, shift), to(Bytes(before.size()), 31 - shift);
                    tga_swap_red_blue(to.data, from.data, size, bytes_per_pixel);
                    if (Bytes(in_place.data, in_place.data + size) != expected ||
                        Bytes(to.data, to.data + size) != expected || Bytes(from.data, from.data + size) != before) {
                        FAIL() << bytes_per_pixel << " bytes per pixel, " << pixels << " pixels, start +" << shift;
                    }
                }
            }
        }
    }
}

TEST(Swap, StagingCopyAtEveryLengthAndDistance) {
    for (bool plain : LOOP_FORMS) {
        LoopForm form(plain);
        SCOPED_TRACE(loop_form_name(plain));
        for (int size = 0; size <= 300; ++size) {
            for (int shift : {0, 2, 18, 31}) {
                const Bytes bytes = noise(static_cast<std::size_t>(size), static_cast<std::uint32_t>(size));
                Exact from(bytes, 0), to(Bytes(bytes.size()), shift);
                tga_copy_bytes(to.data, from.data, size);
                if (Bytes(to.data, to.data + size) != bytes) FAIL() << size << " bytes, start +" << shift;
            }
        }
    }
}

}  // namespace
