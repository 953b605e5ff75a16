// Grey-scale conversion: the formula's values at the edges and for every R, G, B
// triple, and the images it must leave alone.

#include "grey_formula.h"
#include "plain_loops.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace texturen::detail;

namespace {

// The record and its pixels are separate heap blocks, as tga_free and the conversion expect, so
// the caller ends with tga_free. Fields not set here stay zero from calloc.
TgaImage* image_of(std::uint8_t type, std::uint8_t bits, int width, int height, const Bytes& pixels) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    image->image_type = type;
    image->bits_per_pixel = bits;
    image->width = static_cast<std::int16_t>(width);
    image->height = static_cast<std::int16_t>(height);
    image->pixels = malloc_copy(pixels);
    return image;
}

// The table fits weights of 0.30, 0.59 and 0.11 with the fraction cut off: (100, 150, 200) gives
// 30 + 88.5 + 22 = 140.5, so 140, and pure green gives 150.45, so 150. Equal channels need not
// come back unchanged: the weighted sum for 128 falls just below 128 in doubles and yields 127,
// while 7 stays 7. Rounding, or summing in another precision, would break such rows.
TEST(Grey, FormulaTruncatesInDoublePrecision) {
    struct Case {
        std::uint8_t r, g, b, grey;
    } cases[] = {
        {255, 255, 255, 255}, {255, 0, 0, 76},      {0, 255, 0, 150}, {0, 0, 255, 28},
        {128, 128, 128, 127}, {1, 1, 1, 0},         {5, 5, 5, 4},     {7, 7, 7, 7},
        {1, 5, 25, 6},        {100, 150, 200, 140}, {0, 0, 0, 0},
    };
    for (int bytes_per_pixel : {3, 4}) {
        SCOPED_TRACE(bytes_per_pixel);
        Bytes pixels, expected;
        for (const Case& c : cases) {
            pixels.insert(pixels.end(), {c.r, c.g, c.b});
            // Alpha varies so that it would show if it were weighed in.
            if (bytes_per_pixel == 4) pixels.push_back(static_cast<std::uint8_t>(255 - expected.size() * 20));
            // Appended after the alpha above is worked out, so the size used there is the index of
            // the current triple: alpha runs 255, 235 and so on down to 55 for the eleventh.
            expected.push_back(c.grey);
        }
        TgaImage* image =
            image_of(2, static_cast<std::uint8_t>(8 * bytes_per_pixel), static_cast<int>(expected.size()), 1, pixels);
        tga_to_grey(image);
        EXPECT_EQ(image->bits_per_pixel, 8);
        EXPECT_EQ(image->image_type, 3);
        // The grey bytes are expected packed at the front of the buffer, one per pixel, whichever
        // depth they came from.
        EXPECT_EQ(Bytes(image->pixels, image->pixels + expected.size()), expected);
        tga_free(image);
    }
}

// Neither form computes the formula as written (the plain loop adds products from
// tables, the fast form makes its doubles from bit patterns), so both are checked
// against it for all 2^24 triples: one 256 x 256 image per red value, green by row,
// blue by column, and at 32 bits an alpha that changes with every pixel.
void check_every_triple(int bytes_per_pixel) {
    // One grey byte per green and blue pair. Both buffers are reused for every red value, which is
    // sound because the loops below overwrite each byte.
    Bytes expected(256 * 256);
    Bytes pixels(expected.size() * static_cast<std::size_t>(bytes_per_pixel));
    for (Kernels plain : LOOP_FORMS) {
        // A named object, so that it lasts for all 256 reds; an unnamed temporary would be
        // destroyed before the first conversion.
        LoopForm form(plain);
        SCOPED_TRACE(loop_form_name(plain));
        for (int r = 0; r < 256; ++r) {
            std::size_t at = 0;
            for (int g = 0; g < 256; ++g) {
                for (int b = 0; b < 256; ++b) {
                    expected[static_cast<std::size_t>(g * 256 + b)] = grey_formula(r, g, b);
                    pixels[at++] = static_cast<std::uint8_t>(r);
                    pixels[at++] = static_cast<std::uint8_t>(g);
                    pixels[at++] = static_cast<std::uint8_t>(b);
                    if (bytes_per_pixel == 4) pixels[at++] = static_cast<std::uint8_t>(r ^ g ^ b);
                }
            }
            TgaImage* image = image_of(2, static_cast<std::uint8_t>(8 * bytes_per_pixel), 256, 256, pixels);
            tga_to_grey(image);
            // The depth is tested first, so an image left unconverted fails without its colour
            // bytes being compared as grey ones.
            const bool same =
                image->bits_per_pixel == 8 && std::memcmp(image->pixels, expected.data(), expected.size()) == 0;
            // Freed before the assertion, since a failing ASSERT_TRUE returns from the function at
            // once and would leak the image.
            tga_free(image);
            ASSERT_TRUE(same) << "red " << r;
        }
    }
}

TEST(Grey, EveryTripleAt24BitsGivesTheFormula) { check_every_triple(3); }
TEST(Grey, EveryTripleAt32BitsGivesTheFormula) { check_every_triple(4); }

// "Left alone" covers the buffer's address, the depth, the type and the bytes. Each case has six
// bytes for three pixels, so for the shallower depths the comparison also covers bytes beyond the
// picture.
TEST(Grey, LeavesAloneWhatHoldsNoColour) {
    struct Case {
        const char* name;
        std::uint8_t type, bits;
        Bytes pixels;
    } cases[] = {
        {"8-bit grey", 3, 8, {1, 2, 3, 4, 5, 6}},
        {"8-bit of type 2", 2, 8, {1, 2, 3, 4, 5, 6}},
        {"16-bit: two bytes per pixel", 2, 16, {1, 2, 3, 4, 5, 6}},
        {"depth below 8", 3, 4, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgaImage* image = image_of(c.type, c.bits, 3, 1, c.pixels);
        std::uint8_t* before = image->pixels;
        tga_to_grey(image);
        EXPECT_EQ(image->pixels, before);
        EXPECT_EQ(image->bits_per_pixel, c.bits);
        EXPECT_EQ(image->image_type, c.type);
        EXPECT_EQ(Bytes(image->pixels, image->pixels + c.pixels.size()), c.pixels);
        tga_free(image);
    }

    // A colour depth that would be converted if there were pixels. The buffer from image_of is
    // released before the pointer is cleared, or it would leak.
    TgaImage* no_pixels = image_of(2, 24, 3, 1, {});
    std::free(no_pixels->pixels);
    no_pixels->pixels = nullptr;
    tga_to_grey(no_pixels);
    EXPECT_EQ(no_pixels->pixels, nullptr);
    EXPECT_EQ(no_pixels->bits_per_pixel, 24);
    tga_free(no_pixels);
    tga_to_grey(nullptr);
}

// Zero times 12 is no pixels, yet the record must still change to grey and keep a buffer.
// Shrinking a block to zero bytes with realloc may free it and return null, which the pointer
// check would catch.
TEST(Grey, EmptyImageBecomesEmptyGrey) {
    TgaImage* image = image_of(2, 32, 0, 12, {});
    tga_to_grey(image);
    EXPECT_NE(image->pixels, nullptr);
    EXPECT_EQ(image->bits_per_pixel, 8);
    EXPECT_EQ(image->image_type, 3);
    EXPECT_EQ(image->width, 0);
    EXPECT_EQ(image->height, 12);
    tga_free(image);
}

TEST(Grey, ConvertedImageWritesAsGreyFile) {
    const std::string path = scratch_dir() + "/grey.tga";
    TgaImage* image = image_of(2, 24, F_WIDTH, F_HEIGHT, f_picture(3));
    tga_to_grey(image);
    ASSERT_EQ(tga_write(path.c_str(), image->width, image->height, image->bits_per_pixel, image->pixels), TGA_OK);
    image->pixels = nullptr;  // the writer took it over
    tga_free(image);

    TgaImage* loaded = tga_load(path.c_str());
    ASSERT_EQ(loaded->status, TGA_OK);
    EXPECT_EQ(loaded->image_type, 3);
    EXPECT_EQ(loaded->bits_per_pixel, 8);
    // Red ink (220, 30, 20) weighs 85, blue ground (10, 40, 200) weighs 48.
    const Bytes f = f_picture(1);
    // The one-byte picture marks ink with 200, so it serves as a map of where each grey belongs.
    // With the weights above, ink gives 66 + 17.7 + 2.2 = 85.9, cut to 85, and ground gives 3 +
    // 23.6 + 22 = 48.6, cut to 48.
    Bytes expected;
    for (std::uint8_t v : f) expected.push_back(v == 200 ? 85 : 48);
    EXPECT_EQ(Bytes(loaded->pixels, loaded->pixels + expected.size()), expected);
    // An 18-byte header and one byte per pixel: a leftover colour-sized buffer written out would
    // make the file three times as long in pixels.
    EXPECT_EQ(read_file(path).size(), 18u + F_WIDTH * F_HEIGHT);
    tga_free(loaded);
}

}  // namespace
