// What a file says of itself, kept through tga_write_with and tga_encode_with:
// the ID field and the extension area's fields, read back by tga_info; and a
// picture of alpha 0 everywhere, which every form with options writes so that
// it decodes again as it went in.

#include "texturen/tga.h"
#include "tga_fixture.h"
#include "write_as_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string SIGNATURE = "TRUEVISION-XFILE.";

bool footed(const Bytes& file) { return file.size() > 26 && std::string(file.end() - 18, file.end() - 1) == SIGNATURE; }

// Every pixel's alpha set to `alpha`, the colours left as they are.
Picture with_alpha(Picture picture, std::uint8_t alpha) {
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = alpha;
    return picture;
}

TEST_F(WriteAs, AlphaZeroEverywhereDecodesAsItWentIn) {
    const Picture pictures[] = {
        with_alpha(mixed_picture(37, 23, 32, 11), 0),
        with_alpha(few_colours(41, 19, 32, 200), 0),  // colour-mapped too
        with_alpha(mixed_picture(1, 1, 32, 12), 0),
    };
    for (const Picture& picture : pictures) {
        for (const TgaWriteOptions& options : every_combination()) {
            if (options.colour_map && colours(picture) > 256) continue;  // refused, as without alpha
            SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) + describe(options));
            const Bytes file = encode(picture, &options);
            ASSERT_FALSE(file.empty());
            expect_same_picture(decode(dir, file), picture);
            EXPECT_TRUE(footed(file));
            // One area, which vouches for the alpha.
            EXPECT_EQ(file[file.size() - 26 - 1], 3);
            TgaInfo info;
            ASSERT_EQ(tga_info_memory(file.data(), file.size(), &info), TGA_OK);
            EXPECT_TRUE(info.has_extension_area);
            EXPECT_EQ(info.extension_offset, file.size() - 26 - 495);
            const TgaImage image = picture.record();
            const std::string path = dir + "/as.tga";
            ASSERT_EQ(tga_write_as(path.c_str(), &image, &options), TGA_OK);
            EXPECT_TRUE(read_file(path) == file);
        }
        // tga_write's form keeps its bytes: no area, and the picture decodes opaque.
        const Bytes plain = encode(picture, nullptr);
        EXPECT_FALSE(footed(plain));
        EXPECT_EQ(plain.size(), 18 + picture.pixels.size());
        expect_same_picture(decode(dir, plain), with_alpha(picture, 255));
    }
    // Any other alpha, and pictures without alpha, get no area unless asked for.
    const TgaWriteOptions zero{};
    Picture one_seen = with_alpha(mixed_picture(37, 23, 32, 13), 0);
    one_seen.pixels[4 * 300 + 3] = 7;
    for (const Picture& picture :
         {one_seen, with_alpha(mixed_picture(37, 23, 32, 13), 1), mixed_picture(37, 23, 24, 14)}) {
        const Bytes file = encode(picture, &zero);
        EXPECT_FALSE(footed(file)) << picture.bits << "-bit";
        EXPECT_EQ(file.size(), 18 + picture.pixels.size());
        expect_same_picture(decode(dir, file), picture);
    }
}

// A record with every field that is kept set, texts of every length up to their
// fields', an ID with a zero byte inside.
TgaInfo every_field() {
    TgaInfo kept{};
    const char id[] = "ID\0with a zero";
    std::memcpy(kept.id, id, sizeof id);
    kept.id_bytes = sizeof id - 1;
    kept.has_extension_area = true;
    std::strcpy(kept.author, "Ada Author");
    std::strcpy(kept.comments[0], "first line");
    std::strcpy(kept.comments[2], "third line, after an empty one");
    const std::uint16_t date[6] = {12, 25, 2026, 10, 5, 9};
    std::memcpy(kept.date_time, date, sizeof date);
    std::strcpy(kept.job, "the teapot job");
    kept.job_time[0] = 1;
    kept.job_time[1] = 2;
    kept.job_time[2] = 3;
    std::strcpy(kept.software_id, "someone else's");  // not kept: the writer names itself
    kept.software_version = 213;
    kept.software_letter = 'b';
    kept.key_colour = 0xff102030u;
    kept.aspect_numerator = 4;
    kept.aspect_denominator = 3;
    kept.gamma_numerator = 22;
    kept.gamma_denominator = 10;
    kept.postage_stamp_offset = 1234;  // tables the writer does not write
    kept.scan_line_offset = 5678;
    kept.colour_correction_offset = 91;
    kept.attributes_type = 4;  // the writer's own: the picture's alpha is settled
    return kept;
}

Bytes encode_with(const Picture& picture, const TgaWriteOptions* options, const TgaInfo* kept) {
    const TgaImage image = picture.record();
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(tga_encode_with(&image, options, kept, &bytes, &size), TGA_OK);
    Bytes out(bytes, bytes + size);
    std::free(bytes);
    return out;
}

void expect_kept(const TgaInfo& got, const TgaInfo& kept) {
    EXPECT_EQ(std::string(got.author), kept.author);
    for (int line = 0; line < 4; ++line) EXPECT_EQ(std::string(got.comments[line]), kept.comments[line]) << line;
    EXPECT_EQ(std::memcmp(got.date_time, kept.date_time, sizeof got.date_time), 0);
    EXPECT_EQ(std::string(got.job), kept.job);
    EXPECT_EQ(std::memcmp(got.job_time, kept.job_time, sizeof got.job_time), 0);
    EXPECT_EQ(got.key_colour, kept.key_colour);
    EXPECT_EQ(got.aspect_numerator, kept.aspect_numerator);
    EXPECT_EQ(got.aspect_denominator, kept.aspect_denominator);
    EXPECT_EQ(got.gamma_numerator, kept.gamma_numerator);
    EXPECT_EQ(got.gamma_denominator, kept.gamma_denominator);
}

TEST_F(WriteAs, KeptFieldsReadBackThroughTheQuery) {
    const TgaInfo kept = every_field();
    const Picture pictures[] = {mixed_picture(37, 23, 24, 21), mixed_picture(37, 23, 32, 22),
                                mixed_picture(37, 23, 8, 23), few_colours(41, 19, 32, 200)};
    for (const Picture& picture : pictures) {
        for (const TgaWriteOptions& options : every_combination()) {
            if (options.id) continue;  // below: an ID of the options replaces the kept one
            if (options.colour_map && picture.bits != 8 && colours(picture) > 256) continue;
            SCOPED_TRACE(std::to_string(picture.bits) + "-bit" + describe(options));
            const Bytes file = encode_with(picture, &options, &kept);
            TgaInfo got;
            ASSERT_EQ(tga_info_memory(file.data(), file.size(), &got), TGA_OK);
            EXPECT_EQ(std::string(got.id, got.id_bytes), std::string(kept.id, kept.id_bytes));
            ASSERT_TRUE(got.has_extension_area);
            expect_kept(got, kept);
            EXPECT_EQ(std::string(got.software_id), "texturen");
            EXPECT_EQ(got.software_version, TEXTUREN_VERSION_MAJOR * 100 + TEXTUREN_VERSION_MINOR);
            EXPECT_EQ(got.attributes_type, picture.bits == 32 ? 3 : 0);
            EXPECT_EQ(got.postage_stamp_offset | got.scan_line_offset | got.colour_correction_offset, 0u);
            // One area and footer, tga2 or not, right after the pixels.
            EXPECT_EQ(got.extension_offset, file.size() - 26 - 495);
            const Bytes plain = encode(picture, &options);
            EXPECT_EQ(file.size(), plain.size() + kept.id_bytes + (options.tga2 ? 0 : 521));
            expect_same_picture(decode(dir, file), picture);
            // tga_write_with writes the same bytes.
            const TgaImage image = picture.record();
            const std::string path = dir + "/with.tga";
            ASSERT_EQ(tga_write_with(path.c_str(), &image, &options, &kept), TGA_OK);
            EXPECT_TRUE(read_file(path) == file);
        }
    }
}

TEST_F(WriteAs, KeptFieldsGiveWayToTheOptionsAndToTheirFields) {
    const Picture picture = mixed_picture(9, 5, 24, 31);
    TgaInfo kept = every_field();
    // An ID of the options replaces the kept one; the area stays.
    TgaWriteOptions named{};
    named.id = "new name";
    TgaInfo got;
    Bytes file = encode_with(picture, &named, &kept);
    ASSERT_EQ(tga_info_memory(file.data(), file.size(), &got), TGA_OK);
    EXPECT_EQ(std::string(got.id, got.id_bytes), "new name");
    expect_kept(got, kept);
    // Null options with a kept record are all fields zero, never tga_write's form.
    const TgaWriteOptions zero{};
    EXPECT_TRUE(encode_with(picture, nullptr, &kept) == encode_with(picture, &zero, &kept));
    // A null record is tga_encode's bytes exactly.
    EXPECT_TRUE(encode_with(picture, nullptr, nullptr) == encode(picture, nullptr));
    EXPECT_TRUE(encode_with(picture, &named, nullptr) == encode(picture, &named));
    // Without an area to keep, the ID alone is kept: no area, unless tga2 asks,
    // and then the writer's own, without the record's fields.
    kept.has_extension_area = false;
    file = encode_with(picture, &zero, &kept);
    EXPECT_FALSE(footed(file));
    EXPECT_EQ(file.size(), 18 + kept.id_bytes + picture.pixels.size());
    TgaWriteOptions tga2{};
    tga2.tga2 = true;
    kept.id_bytes = 0;
    EXPECT_TRUE(encode_with(picture, &tga2, &kept) == encode(picture, &tga2));
    // Texts that fill their fields are cut to end in a zero.
    kept = every_field();
    std::memset(kept.author, 'a', 41);
    std::memset(kept.comments[3], 'c', 81);
    std::memset(kept.job, 'j', 41);
    file = encode_with(picture, &zero, &kept);
    ASSERT_EQ(tga_info_memory(file.data(), file.size(), &got), TGA_OK);
    EXPECT_EQ(std::string(got.author), std::string(40, 'a'));
    EXPECT_EQ(std::string(got.comments[3]), std::string(80, 'c'));
    EXPECT_EQ(std::string(got.job), std::string(40, 'j'));
    // The refusals of tga_encode stay, and set nothing.
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(tga_encode_with(nullptr, &zero, &kept, &bytes, &size), TGA_ERR_TYPE);
    EXPECT_EQ(bytes, nullptr);
    const TgaImage image = picture.record();
    EXPECT_EQ(tga_write_with(nullptr, &image, &zero, &kept), TGA_ERR_OPEN);
}

}  // namespace
