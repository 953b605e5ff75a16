// The fixtures of the tga_write_as and tga_encode tests: pictures in records as
// tga_decode hands them out (mixed runs and noise, or a few colours), their
// encoding, the decoder's reading of a file, and every combination of the options.

#ifndef TEXTUREN_TESTS_WRITE_AS_FIXTURE_H
#define TEXTUREN_TESTS_WRITE_AS_FIXTURE_H

#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// A picture in a record, as tga_decode would hand it out.
struct Picture {
    int width, height, bits;
    Bytes pixels;  // memory order, bottom row first
    TgaImage record() const {
        TgaImage image{};
        image.status = TGA_OK;
        image.image_type = bits == 8 ? 3 : 2;
        image.bits_per_pixel = static_cast<std::uint8_t>(bits);
        image.width = static_cast<std::int16_t>(width);
        image.height = static_cast<std::int16_t>(height);
        image.pixels = const_cast<std::uint8_t*>(pixels.data());
        return image;
    }
};

// Odd sides, not square, every pixel telling its place, with stretches of equal
// pixels of many lengths (1 to 300, across the 128-pixel packet limit) among noise,
// so that both kinds of packet and their limits occur.
inline Picture mixed_picture(int width, int height, int bits, std::uint32_t seed) {
    Picture p{width, height, bits, {}};
    const int bpp = bits / 8;
    const Bytes random = noise(static_cast<std::size_t>(width) * height * bpp, seed);
    std::uint32_t state = seed;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            const int stretch = std::min<int>(width - x, 1 + static_cast<int>(next() >> 24) % 300);
            const bool solid = (next() >> 28) % 2 == 0;
            const std::size_t first = (static_cast<std::size_t>(y) * width + x) * bpp;
            for (int k = 0; k < stretch; ++k, ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * bpp;
                for (int c = 0; c < bpp; ++c) p.pixels.push_back(solid ? random[first + c] : random[at + c]);
            }
        }
    }
    return p;
}

// Exactly `colours` colours (of an RGB or RGBA palette), in runs and alone.
inline Picture few_colours(int width, int height, int bits, int colours) {
    Picture p{width, height, bits, {}};
    const int bpp = bits / 8;
    const Bytes palette = noise(static_cast<std::size_t>(colours) * bpp, 99);
    for (int i = 0; i < width * height; ++i) {
        // Every colour once first, then runs of five and single pixels by turns.
        const int c = i < colours ? i : (i / 5 % 3 == 0) ? (i * 7 + i / width) % colours : (i / 5) % colours;
        for (int k = 0; k < bpp; ++k) p.pixels.push_back(palette[static_cast<std::size_t>(c) * bpp + k]);
    }
    return p;
}

inline std::size_t colours(const Picture& picture) {
    const std::size_t bpp = static_cast<std::size_t>(picture.bits / 8);
    std::vector<Bytes> seen;
    for (std::size_t i = 0; i < picture.pixels.size(); i += bpp)
        seen.emplace_back(&picture.pixels[i], &picture.pixels[i] + bpp);
    std::sort(seen.begin(), seen.end());
    return static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

inline Bytes encode(const Picture& picture, const TgaWriteOptions* options, int* status = nullptr) {
    const TgaImage image = picture.record();
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(1);
    std::size_t size = 1;
    const int result = tga_encode(&image, options, &bytes, &size);
    if (status) *status = result;
    Bytes out;
    if (result == TGA_OK) out.assign(bytes, bytes + size);
    EXPECT_TRUE(result == TGA_OK || (bytes == nullptr && size == 0));
    std::free(bytes);
    return out;
}

// The decoder's reading of `file`.
struct Decoded {
    int status, bits, width, height;
    Bytes pixels;
};

inline Decoded decode(const std::string& dir, const Bytes& file) {
    const std::string path = dir + "/decode.tga";
    write_file(path, file);
    TgaImage* image = tga_decode(path.c_str());
    Decoded out{image->status, image->bits_per_pixel, image->width, image->height, {}};
    if (image->status == TGA_OK) {
        const std::size_t size = static_cast<std::size_t>(image->width) * image->height * image->bits_per_pixel / 8;
        out.pixels.assign(image->pixels, image->pixels + size);
    }
    tga_free(image);
    return out;
}

// The decoder turns a colour-mapped 32-bit file into 32-bit pixels, a grey one
// into grey: the picture itself, whatever the form.
inline void expect_same_picture(const Decoded& decoded, const Picture& picture) {
    EXPECT_EQ(decoded.status, TGA_OK);
    EXPECT_EQ(decoded.bits, picture.bits);
    EXPECT_EQ(decoded.width, picture.width);
    EXPECT_EQ(decoded.height, picture.height);
    EXPECT_TRUE(decoded.pixels == picture.pixels) << "pixels differ";
}

// All 32 combinations of the five options; the ID a printable one when set.
inline std::vector<TgaWriteOptions> every_combination() {
    std::vector<TgaWriteOptions> all;
    for (int bits = 0; bits < 32; ++bits) {
        TgaWriteOptions o{};
        o.run_length = bits & 1;
        o.top_first = bits & 2;
        o.colour_map = bits & 4;
        o.id = (bits & 8) ? "texturen test picture" : nullptr;
        o.tga2 = bits & 16;
        all.push_back(o);
    }
    return all;
}

inline std::string describe(const TgaWriteOptions& o) {
    return std::string(o.run_length ? " run_length" : "") + (o.top_first ? " top_first" : "") +
           (o.colour_map ? " colour_map" : "") + (o.id ? " id" : "") + (o.tga2 ? " tga2" : "");
}

class WriteAs : public ::testing::Test {
protected:
    void SetUp() override { dir = scratch_dir(); }
    std::string dir;
};

#endif
