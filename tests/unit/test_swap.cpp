// The red/blue exchange and the staging copy: the AVX2 and AVX-512 VBMI forms
// against the plain meaning, at every length up to a few blocks, at every start
// within a vector, in place and between buffers.

#include "exact_bytes.h"
#include "plain_loops.h"
#include "simd/swap.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace texturen::detail;

namespace {

TEST(Swap, EveryLengthAndStartInPlaceAndBetweenBuffers) {
    for (Kernels plain : LOOP_FORMS) {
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
                    swap_red_blue(in_place.data, in_place.data, size, bytes_per_pixel);
                    Exact from(before, shift), to(Bytes(before.size()), 31 - shift);
                    swap_red_blue(to.data, from.data, size, bytes_per_pixel);
                    if (Bytes(in_place.data, in_place.data + size) != expected ||
                        Bytes(to.data, to.data + size) != expected || Bytes(from.data, from.data + size) != before) {
                        FAIL() << bytes_per_pixel << " bytes per pixel, " << pixels << " pixels, start +" << shift;
                    }
                }
            }
        }
    }
}

// The bytes of a partial pixel after the last whole one are neither moved nor
// taken into a pixel, in place and between buffers, at lengths around the wide
// forms' blocks (96 bytes for AVX2, 192 for VBMI).
TEST(Swap, PartialPixelAtTheEndStaysAsItIs) {
    for (Kernels plain : LOOP_FORMS) {
        LoopForm form(plain);
        SCOPED_TRACE(loop_form_name(plain));
        for (int pixels : {0, 1, 20, 21, 22, 31, 32, 33, 63, 64, 65, 127, 128, 129}) {
            for (int extra : {1, 2}) {
                const std::size_t whole = 3 * static_cast<std::size_t>(pixels);
                const Bytes before = noise(whole + static_cast<std::size_t>(extra), static_cast<std::uint32_t>(pixels));
                Bytes expected = swapped(Bytes(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(whole)), 3);
                expected.insert(expected.end(), before.end() - extra, before.end());
                const auto size = static_cast<std::int64_t>(before.size());
                Exact in_place(before, 0);
                swap_red_blue(in_place.data, in_place.data, size, 3);
                Bytes untouched(before.size(), 0x5a);
                Exact from(before, 0), to(untouched, 0);
                swap_red_blue(to.data, from.data, size, 3);
                Bytes between(expected.begin(), expected.end() - extra);
                between.insert(between.end(), untouched.end() - extra, untouched.end());
                EXPECT_EQ(Bytes(in_place.data, in_place.data + size), expected) << pixels << " pixels + " << extra;
                EXPECT_EQ(Bytes(to.data, to.data + size), between) << pixels << " pixels + " << extra;
            }
        }
    }
}

TEST(Swap, StagingCopyAtEveryLengthAndDistance) {
    for (Kernels plain : LOOP_FORMS) {
        LoopForm form(plain);
        SCOPED_TRACE(loop_form_name(plain));
        for (int size = 0; size <= 300; ++size) {
            for (int shift : {0, 2, 18, 31}) {
                const Bytes bytes = noise(static_cast<std::size_t>(size), static_cast<std::uint32_t>(size));
                Exact from(bytes, 0), to(Bytes(bytes.size()), shift);
                copy_bytes(to.data, from.data, size);
                if (Bytes(to.data, to.data + size) != bytes) FAIL() << size << " bytes, start +" << shift;
            }
        }
    }
}

}  // namespace
