// The run-length encoder's inner loops: which pixels of a row repeat the one
// before, a bit each, and its tables filled a stretch at a time (its literal
// pixels go into file order through simd/swap.h). Internal to the module.

#ifndef TEXTUREN_IMAGE_SIMD_RUN_LENGTH_KERNELS_H
#define TEXTUREN_IMAGE_SIMD_RUN_LENGTH_KERNELS_H

#include <cstdint>

namespace texturen::detail {

// The words of repeat bits a row of `count` pixels needs.
inline std::int64_t repeat_words(std::int64_t count) { return count / 64 + 1; }

// Sets bit k % 64 of repeats[k / 64] when pixel k of the `count` pixels of
// `bytes_per_pixel` (1, 3 or 4) bytes at `row` equals pixel k - 1, and clears
// every other bit of the repeat_words(count) words: bit 0, and those from
// `count` on. The same bits from the plain loop and the AVX2 form. Reads nothing
// outside the row.
void mark_repeats(const std::uint8_t* row, std::int64_t count, int bytes_per_pixel, std::uint64_t* repeats);

// to[t] = first + t * step for t < count. May write up to FILL_SLACK entries
// past them (values of no meaning, to be overwritten), so the table must have
// that many more.
constexpr std::int64_t FILL_SLACK = 16;
void fill_steps32(std::int32_t* to, std::int64_t count, std::int32_t first, std::int32_t step);
void fill_steps16(std::int16_t* to, std::int64_t count, std::int16_t first, std::int16_t step);

}  // namespace texturen::detail

#endif
