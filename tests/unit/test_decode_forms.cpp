// The decoder: every form of TGA file it reads (true colour, grey and
// colour-mapped, every depth) in every origin, uncompressed and run-length
// encoded; a footer that is none; a packet that runs past the last pixel. (What
// it makes of the alpha is in test_decode_alpha.cpp.)

#include "decode_fixture.h"
#include "decode_forms.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST_F(Decoder, EveryFormInEveryOriginUncompressedAndRunLengthEncoded) {
    for (const Form& form : every_form()) {
        for (std::uint8_t origin : ORIGINS) {
            for (bool rle : {false, true}) {
                SCOPED_TRACE(std::string(form.name) + ", descriptor " + std::to_string(origin) +
                             (rle ? ", run-length encoded" : ", uncompressed"));
                expect_picture(file_of(form, origin, rle), form.result, form.result_bits);
            }
        }
    }
}

// A picture written without a footer whose last pixel bytes spell one, pointing
// back into the pixels at an "extension area" that says no alpha: the image data
// has not ended there, so those bytes are pixels, and the alpha stays.
TEST_F(Decoder, FooterInsideThePixelsIsNoFooter) {
    const int width = 201;  // 804 pixel bytes at offsets 18 to 821
    Bytes file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(width), 0, 1, 0, 32, 8};
    for (int i = 0; i < 4 * width; ++i) file.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    file[18 + 494] = 0;  // the attributes type of an area at 18: no alpha
    Bytes footer = {18, 0, 0, 0, 0, 0, 0, 0};
    const char signature[] = "TRUEVISION-XFILE.";
    footer.insert(footer.end(), signature, signature + sizeof signature);
    std::copy(footer.begin(), footer.end(), file.end() - static_cast<std::ptrdiff_t>(footer.size()));
    TgaImage* image = tga_decode_memory(file.data(), file.size());
    ASSERT_EQ(image->status, TGA_OK);
    EXPECT_EQ(image->bits_per_pixel, 32);
    const std::size_t last = 4 * (width - 1);  // the last pixel, B, G, R, A in the file
    EXPECT_EQ(image->pixels[last + 3], file[18 + last + 3]);
    tga_free(image);
}

// A packet that runs past the last pixel gives what the picture needs; the rest
// is never read, so a file that ends inside it is whole.
TEST_F(Decoder, PacketPastTheLastPixelIsCutThere) {
    const Form f = grey(8);
    const Bytes last_row = {1, 2, 3, 4, 5};
    Bytes stored;
    for (const Bytes& p : f.stored) stored.push_back(p[0]);
    TgaHeader h = header(11, W, H, 8);
    // Two rows raw, then a run of 128 for the last five pixels.
    Bytes packets = {9};
    packets.insert(packets.end(), stored.begin(), stored.begin() + 10);
    packets.insert(packets.end(), {0xff, 42});
    Pixels expected(f.result.begin(), f.result.begin() + 10);
    expected.insert(expected.end(), 5, Bytes{42});
    expect_picture(tga_bytes(h, packets), expected, 8);

    // Raw packet of 20 for the last five pixels, the file ending after them.
    packets.resize(11);
    packets.push_back(19);
    packets.insert(packets.end(), last_row.begin(), last_row.end());
    expected.resize(10);
    for (std::uint8_t v : last_row) expected.push_back({v});
    expect_picture(tga_bytes(h, packets), expected, 8);
}

}  // namespace
