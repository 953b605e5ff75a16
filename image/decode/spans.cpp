// Repeating one pixel and mirroring a row, with the sizes fixed in templates so
// that the copies become plain stores.

#include "decode/spans.h"

#include <cstdint>
#include <cstring>

namespace texturen::detail {

namespace {

// 16 pixels to a store while there are that many.
template <int OUT_BYTES>
void repeat_with(std::uint8_t* to, const std::uint8_t* pixel, std::int64_t count) {
    constexpr int BLOCK = 16 * OUT_BYTES;
    std::uint8_t block[BLOCK];
    for (int k = 0; k < BLOCK; k += OUT_BYTES) std::memcpy(block + k, pixel, OUT_BYTES);
    for (; count >= 16; count -= 16, to += BLOCK) std::memcpy(to, block, BLOCK);
    for (; count > 0; --count, to += OUT_BYTES) std::memcpy(to, pixel, OUT_BYTES);
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Three bytes a pixel repeat every 24 bytes: three 8-byte words make the block,
// and the last few pixels go out a word at a time.
template <>
void repeat_with<3>(std::uint8_t* to, const std::uint8_t* pixel, std::int64_t count) {
    const std::uint64_t p = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
    const std::uint64_t words[3] = {p | p << 24 | p << 48, p >> 16 | p << 8 | p << 32 | p << 56,
                                    p >> 8 | p << 16 | p << 40};
    std::uint8_t block[48];
    std::memcpy(block, words, 24);
    std::memcpy(block + 24, words, 24);
    std::int64_t bytes = 3 * count;
    for (; bytes >= 48; bytes -= 48, to += 48) std::memcpy(to, block, 48);
    const std::uint8_t* from = block;
    for (; bytes >= 8; bytes -= 8, to += 8, from += 8) std::memcpy(to, from, 8);
    for (std::int64_t k = 0; k < bytes; ++k) to[k] = from[k];
}
#endif

template <int OUT_BYTES>
void mirror_with(std::uint8_t* row, std::int64_t width) {
    std::uint8_t scratch[OUT_BYTES];
    for (std::int64_t left = 0, right = width - 1; left < right; ++left, --right) {
        std::uint8_t* a = row + left * OUT_BYTES;
        std::uint8_t* b = row + right * OUT_BYTES;
        std::memcpy(scratch, a, OUT_BYTES);
        std::memcpy(a, b, OUT_BYTES);
        std::memcpy(b, scratch, OUT_BYTES);
    }
}

}  // namespace

void repeat_pixel(std::uint8_t* to, const std::uint8_t* pixel, int out_bytes, std::int64_t count) {
    switch (out_bytes) {
        case 1: std::memset(to, pixel[0], static_cast<std::size_t>(count)); return;
        case 3: repeat_with<3>(to, pixel, count); return;
        default: repeat_with<4>(to, pixel, count); return;
    }
}

void mirror_row(std::uint8_t* row, std::int64_t width, int out_bytes) {
    switch (out_bytes) {
        case 1: mirror_with<1>(row, width); return;
        case 3: mirror_with<3>(row, width); return;
        default: mirror_with<4>(row, width); return;
    }
}

}  // namespace texturen::detail
