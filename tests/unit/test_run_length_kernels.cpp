// The run-length encoder's kernels, the AVX2 forms and the plain loops, against
// what they mean: the repeat bits of rows of every length up to a few words, whose
// pixels differ from the one before in one byte only, if at all; short literal
// stretches copied into file order; the tables' fills. Each in a heap block that
// ends where the kernel may stop reading or writing, so that the sanitizer build
// sees a step past it.

#include "plain_loops.h"
#include "simd/run_length_kernels.h"
#include "simd/swap.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace texturen::detail;

namespace {

// A heap block of exactly `size` bytes (at least one).
template <typename T>
struct Block {
    T* data;
    explicit Block(std::size_t count) : data(static_cast<T*>(std::malloc(count > 0 ? count * sizeof(T) : 1))) {}
    ~Block() { std::free(data); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
};

// `count` pixels, each a copy of the one before or unlike it in one byte (the
// byte chosen in turn, so that a comparison of some bytes only shows).
Bytes repeating_row(int count, int bpp, std::uint32_t seed) {
    Bytes row = noise(static_cast<std::size_t>(bpp), seed);
    for (int k = 1; k < count; ++k) {
        seed = seed * 1664525u + 1013904223u;
        row.insert(row.end(), row.end() - bpp, row.end());
        if ((seed >> 30) != 0) {
            const std::size_t byte = static_cast<std::size_t>(k * bpp) + (seed >> 8) % static_cast<unsigned>(bpp);
            row[byte] = static_cast<std::uint8_t>(row[byte] + 1 + (seed >> 16) % 255);
        }
    }
    return row;
}

TEST(RunLengthKernels, RepeatBitsAtEveryLength) {
    for (Kernels plain : LOOP_FORMS) {
        LoopForm form(plain);
        SCOPED_TRACE(loop_form_name(plain));
        for (int bpp : {1, 3, 4}) {
            for (int count = 0; count <= 330; ++count) {
                const Bytes row = repeating_row(count, bpp, static_cast<std::uint32_t>(count * 7 + bpp));
                Block<std::uint8_t> pixels(row.size());
                if (!row.empty()) std::memcpy(pixels.data, row.data(), row.size());
                const auto words = static_cast<std::size_t>(repeat_words(count));
                Block<std::uint64_t> bits(words);
                std::memset(bits.data, 0xa5, words * sizeof(std::uint64_t));  // whatever was there
                mark_repeats(pixels.data, count, bpp, bits.data);
                for (std::size_t k = 0; k < words * 64; ++k) {
                    const auto size = static_cast<std::size_t>(bpp);
                    const bool repeats = k > 0 && k < static_cast<std::size_t>(count) &&
                                         std::memcmp(&row[k * size], &row[(k - 1) * size], size) == 0;
                    if (((bits.data[k / 64] >> (k % 64) & 1) != 0) != repeats)
                        FAIL() << bpp << " bytes a pixel, " << count << " pixels, bit " << k;
                }
            }
        }
    }
}

TEST(RunLengthKernels, LiteralsInFileOrderWithinTheirSlack) {
    for (Kernels plain : LOOP_FORMS) {
        LoopForm form(plain);
        SCOPED_TRACE(loop_form_name(plain));
        for (int bpp : {1, 3, 4}) {
            for (int count = 0; count <= 140; ++count) {
                const Bytes pixels = noise(static_cast<std::size_t>(count * bpp), static_cast<std::uint32_t>(count));
                const std::size_t room = pixels.size() + LITERAL_SLACK;
                Block<std::uint8_t> from(room), to(room);
                if (!pixels.empty()) std::memcpy(from.data, pixels.data(), pixels.size());
                std::memset(from.data + pixels.size(), 0x5a, LITERAL_SLACK);
                literal_copy(bpp)(to.data, from.data, count);
                if (Bytes(to.data, to.data + pixels.size()) != swapped(pixels, bpp))
                    FAIL() << bpp << " bytes a pixel, " << count << " pixels";
            }
        }
    }
}

TEST(RunLengthKernels, FillsInStepsWithinTheirSlack) {
    for (Kernels plain : LOOP_FORMS) {
        LoopForm form(plain);
        SCOPED_TRACE(loop_form_name(plain));
        for (int count = 0; count <= 70; ++count) {
            for (int step : {-1, 0, 1, 3, 4}) {
                const auto room = static_cast<std::size_t>(count + FILL_SLACK);
                Block<std::int32_t> wide(room);
                Block<std::int16_t> narrow(room);
                fill_steps32(wide.data, count, 100000 - count, step);
                fill_steps16(narrow.data, count, static_cast<std::int16_t>(-count), static_cast<std::int16_t>(step));
                for (int t = 0; t < count; ++t) {
                    if (wide.data[t] != 100000 - count + t * step || narrow.data[t] != -count + t * step)
                        FAIL() << count << " entries in steps of " << step << ", entry " << t;
                }
            }
        }
    }
}

}  // namespace
