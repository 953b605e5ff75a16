// tga_flip_rows: the rows in the opposite order, each row's bytes as they were,
// for every depth, for rows narrower and wider than the piece they are exchanged
// by, for an odd and an even count of rows; and nothing for what has no rows.

#include "texturen/tga.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

TEST(FlipRows, RowsTradePlacesAndTwiceIsTheOriginal) {
    for (const int bits : {8, 16, 24, 32}) {
        for (const int width : {1, 7, 1500, 3000}) {  // up to 12000 bytes a row
            for (const int height : {1, 2, 5, 6}) {
                SCOPED_TRACE(::testing::Message() << bits << " bits, " << width << " x " << height);
                const std::size_t row_bytes = static_cast<std::size_t>(width) * (bits / 8);
                std::vector<std::uint8_t> original(row_bytes * height);
                for (std::size_t i = 0; i < original.size(); ++i)
                    original[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
                auto* pixels = static_cast<std::uint8_t*>(std::malloc(original.size()));
                ASSERT_NE(pixels, nullptr);
                std::memcpy(pixels, original.data(), original.size());
                TgaImage image{TGA_OK,
                               2,
                               static_cast<std::uint8_t>(bits),
                               static_cast<std::int16_t>(width),
                               static_cast<std::int16_t>(height),
                               pixels,
                               {}};
                tga_flip_rows(&image);
                for (int row = 0; row < height; ++row) {
                    EXPECT_EQ(std::memcmp(pixels + row * row_bytes, original.data() + (height - 1 - row) * row_bytes,
                                          row_bytes),
                              0)
                        << "row " << row;
                }
                tga_flip_rows(&image);
                EXPECT_EQ(std::memcmp(pixels, original.data(), original.size()), 0);
                std::free(pixels);
            }
        }
    }
}

TEST(FlipRows, NothingToFlip) {
    tga_flip_rows(nullptr);
    TgaImage empty{TGA_OK, 2, 24, 4, 3, nullptr, {}};
    tga_flip_rows(&empty);
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.height, 3);
}
