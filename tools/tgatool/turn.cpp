// Turning a decoded picture (turn.h). Rows lie bottom first in memory, so the
// picture's top row is the buffer's last: a flip reverses the order of the rows,
// a flop the pixels of each row, and a half turn the pixels of the whole buffer.
// A quarter turn makes each column a row of the new picture. Taken column by
// column across the whole picture it would read each pixel from another cache
// line; copied in tiles, the few rows a tile reads across stay in the cache while
// their columns are taken.

#include "turn.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Pixels a side of a tile of a quarter turn.
constexpr std::size_t TILE = 32;

// Pixel buffers are whole cache lines, as the module's own are.
constexpr std::size_t LINE_BYTES = 64;

// The order of `count` pixels of N bytes reversed, where they lie.
template <std::size_t N>
void reverse_pixels(std::uint8_t* first, std::size_t count) {
    if (count < 2) return;
    std::uint8_t held[N];
    for (std::uint8_t* last = first + (count - 1) * N; first < last; first += N, last -= N) {
        std::memcpy(held, first, N);
        std::memcpy(first, last, N);
        std::memcpy(last, held, N);
    }
}

// `to` (`height` pixels wide, `width` high) gets `from` turned a quarter.
// Clockwise, column x of `from` becomes row width - 1 - x (rows counted from
// the bottom, as they lie) and row y its column y; anticlockwise, column x
// becomes row x and row y its column height - 1 - y.
template <std::size_t N, bool CLOCKWISE>
void quarter_turn(const std::uint8_t* from, std::uint8_t* to, std::size_t width, std::size_t height) {
    const std::size_t from_row = width * N, to_row = height * N;
    for (std::size_t y0 = 0; y0 < height; y0 += TILE) {
        const std::size_t y1 = std::min(height, y0 + TILE);
        for (std::size_t x0 = 0; x0 < width; x0 += TILE) {
            const std::size_t x1 = std::min(width, x0 + TILE);
            for (std::size_t x = x0; x < x1; ++x) {
                std::uint8_t* row = to + (CLOCKWISE ? width - 1 - x : x) * to_row;
                const std::uint8_t* column = from + x * N;
                for (std::size_t y = y0; y < y1; ++y)
                    std::memcpy(row + (CLOCKWISE ? y : height - 1 - y) * N, column + y * from_row, N);
            }
        }
    }
}

// `image` turned a quarter, into a new buffer.
template <std::size_t N>
int turn_quarter(TgaImage* image, bool clockwise) {
    const auto width = static_cast<std::size_t>(image->width);
    const auto height = static_cast<std::size_t>(image->height);
    const std::size_t bytes = (width * height * N + LINE_BYTES - 1) / LINE_BYTES * LINE_BYTES;
    auto* turned = static_cast<std::uint8_t*>(std::aligned_alloc(LINE_BYTES, bytes));
    if (!turned) return TGA_ERR_MEMORY;
    if (clockwise) {
        quarter_turn<N, true>(image->pixels, turned, width, height);
    } else {
        quarter_turn<N, false>(image->pixels, turned, width, height);
    }
    std::free(image->pixels);
    image->pixels = turned;
    std::swap(image->width, image->height);
    return TGA_OK;
}

template <std::size_t N>
int turn_pixels(TgaImage* image, Turn turn) {
    const auto width = static_cast<std::size_t>(image->width);
    const auto height = static_cast<std::size_t>(image->height);
    std::uint8_t* pixels = image->pixels;
    const bool quarter = turn == Turn::rotate_90 || turn == Turn::rotate_270;
    if (width == 0 || height == 0 || !pixels) {
        if (quarter) std::swap(image->width, image->height);
        return TGA_OK;
    }
    if (quarter) return turn_quarter<N>(image, turn == Turn::rotate_90);
    if (turn == Turn::flip) {
        tga_flip_rows(image);
    } else if (turn == Turn::flop) {
        for (std::size_t y = 0; y < height; ++y) reverse_pixels<N>(pixels + y * width * N, width);
    } else {
        reverse_pixels<N>(pixels, width * height);
    }
    return TGA_OK;
}

}  // namespace

int turn_picture(TgaImage* image, Turn turn) {
    switch (image->bits_per_pixel) {
        case 8: return turn_pixels<1>(image, turn);
        case 24: return turn_pixels<3>(image, turn);
        case 32: return turn_pixels<4>(image, turn);
        default: return TGA_ERR_TYPE;
    }
}
