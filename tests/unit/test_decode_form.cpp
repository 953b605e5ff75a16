// tga_decode_form: what tga_decode makes of a file, told from tga_info's record
// alone, held to tga_decode_memory of the same bytes in every form, origin,
// compression and extension area, cut short at every step of the layout, and for
// headers the decoder refuses.

#include "decode_forms.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The form the query's record gives against the decode of the same bytes: the
// status, and on success the result's type, depth and alpha; a refusal told by
// the form is the decoder's, sentence and all. A decode may fail on its pixels
// (an index outside the map) where the form could not know; none of these do.
void expect_form_as_decoded(const Bytes& file, const std::string& what) {
    SCOPED_TRACE(what);
    TgaInfo info;
    tga_info_memory(file.data(), file.size(), &info);
    TgaForm form;
    ASSERT_EQ(tga_decode_form(&info, &form), TGA_OK);
    TgaImage* image = tga_decode_memory(file.data(), file.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(form.status, image->status);
    EXPECT_STREQ(form.reason, image->reason);
    if (image->status == TGA_OK) {
        EXPECT_EQ(form.image_type, image->image_type);
        EXPECT_EQ(form.bits_per_pixel, image->bits_per_pixel);
        EXPECT_EQ(form.alpha, image->bits_per_pixel == 32);
    }
    tga_free(image);
}

TEST(DecodeForm, EveryFormOriginAndAreaAsTheDecoderMakesIt) {
    for (const Form& f : every_form()) {
        for (const std::uint8_t descriptor : ORIGINS) {
            for (const bool run_length : {false, true}) {
                const Bytes file = file_of(f, descriptor, run_length);
                const std::string what = std::string(f.name) + (run_length ? ", run-length" : "") + ", descriptor " +
                                         std::to_string(descriptor);
                expect_form_as_decoded(file, what);
                for (std::uint8_t attributes = 0; attributes <= 4; ++attributes) {
                    expect_form_as_decoded(with_extension(file, attributes),
                                           what + ", attributes " + std::to_string(attributes));
                }
                // An area the footer points at inside the pixels is no area.
                expect_form_as_decoded(with_extension(file, 1, static_cast<std::uint32_t>(-40)),
                                       what + ", footer into the pixels");
            }
        }
    }
}

TEST(DecodeForm, FilesCutShortAsTheDecoderRefusesThem) {
    for (const Form& f : every_form()) {
        for (const bool run_length : {false, true}) {
            const Bytes whole = file_of(f, 0, run_length);
            // Inside the header, the ID field, the colour map and the pixels, and
            // one byte short: an uncompressed file refused on its size alone.
            for (const std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{17}, std::size_t{18},
                                          std::size_t{22}, std::size_t{25} + f.map.size(), whole.size() - 1}) {
                if (cut >= whole.size() || (run_length && cut + 1 == whole.size())) continue;
                expect_form_as_decoded(
                    Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)),
                    std::string(f.name) + (run_length ? ", run-length" : "") + ", cut at " + std::to_string(cut));
            }
        }
    }
}

// An empty picture needs no pixel bytes, but the fields before them all the same.
TEST(DecodeForm, EmptyPictureCutShortInsideItsIdField) {
    TgaHeader empty = header(2, 0, 0, 24);
    empty.id_length = 7;
    for (const bool run_length : {false, true}) {
        empty.image_type = run_length ? 10 : 2;
        expect_form_as_decoded(tga_bytes(empty, {'p', 'i', 'c', 't', 'u', 'r'}),
                               run_length ? "run-length" : "uncompressed");
        expect_form_as_decoded(tga_bytes(empty, {'p', 'i', 'c', 't', 'u', 'r', 'e'}), "whole");
    }
}

TEST(DecodeForm, HeadersTheDecoderRefuses) {
    struct Case {
        const char* what;
        TgaHeader header;
    };
    TgaHeader no_map = header(1, 2, 1, 8);
    TgaHeader odd_entries = header(9, 2, 1, 8);
    odd_entries.colour_map_type = 1;
    odd_entries.colour_map_length = 2;
    odd_entries.colour_map_bits = 20;
    const Case cases[] = {
        {"image type 5", header(5, 2, 1, 24)},    {"a depth true colour cannot have", header(2, 2, 1, 12)},
        {"grey of 24 bits", header(3, 2, 1, 24)}, {"a side above 32767", header(2, 40000, 1, 24)},
        {"colour-mapped without a map", no_map},  {"map entries of 20 bits", odd_entries},
    };
    for (const Case& c : cases) {
        Bytes file = tga_bytes(c.header, Bytes(64, 0));
        expect_form_as_decoded(file, c.what);
        TgaInfo info;
        tga_info_memory(file.data(), file.size(), &info);
        TgaForm form;
        tga_decode_form(&info, &form);
        EXPECT_NE(form.status, TGA_OK) << c.what;
        EXPECT_EQ(form.bits_per_pixel, 0) << c.what;
    }
}

TEST(DecodeForm, QueriesThatReadNothingAndNullPointers) {
    TgaInfo info;
    tga_info("/no such directory/picture.tga", &info);
    TgaForm form;
    ASSERT_EQ(tga_decode_form(&info, &form), TGA_OK);
    TgaImage* image = tga_decode("/no such directory/picture.tga");
    EXPECT_EQ(form.status, image->status);
    EXPECT_STREQ(form.reason, image->reason);
    tga_free(image);
    EXPECT_EQ(tga_decode_form(nullptr, &form), TGA_ERR_TYPE);
    EXPECT_EQ(tga_decode_form(&info, nullptr), TGA_ERR_TYPE);
}

}  // namespace
