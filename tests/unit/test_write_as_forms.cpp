// tga_write_as and tga_encode: every form, read back by the decoder exactly; the
// header, ID field, colour map, extension area and footer byte by byte; the plain
// options as tga_write; a colour map exact or refused; empty pictures.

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

TEST_F(WriteAs, EveryFormDecodesToThePicture) {
    const Picture pictures[] = {
        mixed_picture(37, 23, 8, 1),  mixed_picture(37, 23, 24, 2), mixed_picture(37, 23, 32, 3),
        mixed_picture(301, 5, 24, 4), few_colours(41, 19, 24, 256), few_colours(41, 19, 32, 200),
        few_colours(3, 257, 24, 2),   few_colours(1, 1, 32, 1),
    };
    for (const Picture& picture : pictures) {
        for (const TgaWriteOptions& options : every_combination()) {
            SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) + " " +
                         std::to_string(picture.bits) + "-bit" + describe(options));
            int status = 0;
            const Bytes file = encode(picture, &options, &status);
            if (options.colour_map && picture.bits != 8 && colours(picture) > 256) {
                EXPECT_EQ(status, TGA_ERR_COLORMAP);
                continue;
            }
            ASSERT_EQ(status, TGA_OK);
            expect_same_picture(decode(dir, file), picture);
            // tga_write_as writes the same bytes.
            const TgaImage image = picture.record();
            const std::string path = dir + "/as.tga";
            ASSERT_EQ(tga_write_as(path.c_str(), &image, &options), TGA_OK);
            EXPECT_TRUE(read_file(path) == file);
        }
    }
}

TEST_F(WriteAs, HeaderIdMapAndFooterSayWhatWasAskedFor) {
    const Picture picture = few_colours(41, 19, 32, 200);
    for (const TgaWriteOptions& options : every_combination()) {
        SCOPED_TRACE(describe(options));
        const Bytes file = encode(picture, &options);
        ASSERT_GE(file.size(), 18u);
        const bool mapped = options.colour_map;
        EXPECT_EQ(file[1], mapped ? 1 : 0);
        EXPECT_EQ(file[2], (mapped ? 1 : 2) + (options.run_length ? 8 : 0));
        EXPECT_EQ(file[5] | file[6] << 8, mapped ? 200 : 0);
        EXPECT_EQ(file[7], mapped ? 32 : 0);
        EXPECT_EQ(file[16], mapped ? 8 : 32);
        // A 32-bit picture, mapped or not, declares its 8 alpha bits.
        EXPECT_EQ(file[17], (options.top_first ? 0x20 : 0) | 8);
        EXPECT_EQ(file[12] | file[13] << 8, 41);
        EXPECT_EQ(file[14] | file[15] << 8, 19);
        const std::string id = options.id ? options.id : "";
        ASSERT_EQ(file[0], id.size());
        EXPECT_EQ(std::string(file.begin() + 18, file.begin() + 18 + static_cast<long>(id.size())), id);
        if (mapped) {
            // The first entry is the first pixel's colour, B, G, R, A.
            const std::size_t entry = 18 + id.size();
            EXPECT_EQ(file[entry], picture.pixels[2]);
            EXPECT_EQ(file[entry + 1], picture.pixels[1]);
            EXPECT_EQ(file[entry + 2], picture.pixels[0]);
            EXPECT_EQ(file[entry + 3], picture.pixels[3]);
        }
        const std::string signature = "TRUEVISION-XFILE.";
        const bool footed = file.size() > 26 && std::string(file.end() - 18, file.end() - 1) == signature;
        EXPECT_EQ(footed, options.tga2);
        if (!options.tga2) continue;
        EXPECT_EQ(file.back(), 0);
        const std::size_t extension = file[file.size() - 26] | file[file.size() - 25] << 8 |
                                      file[file.size() - 24] << 16 |
                                      static_cast<std::size_t>(file[file.size() - 23]) << 24;
        ASSERT_EQ(extension, file.size() - 26 - 495);
        EXPECT_EQ(file[extension] | file[extension + 1] << 8, 495);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[extension + 426])), "texturen");
        // The version times 100: 2.0 is 200.
        EXPECT_EQ(file[extension + 467] | file[extension + 468] << 8,
                  TEXTUREN_VERSION_MAJOR * 100 + TEXTUREN_VERSION_MINOR);
        EXPECT_EQ(file[extension + 469], ' ');
        EXPECT_EQ(file[extension + 494], 3);  // 32 bits: useful alpha
        // No time stamp, author or anything else: zeros.
        for (int offset : {2, 43, 367, 379, 420, 470, 474, 478, 482, 486, 490})
            EXPECT_EQ(file[extension + static_cast<std::size_t>(offset)], 0) << "at " << offset;
        // The developer area's offset is zero.
        EXPECT_EQ(file[file.size() - 22] | file[file.size() - 21] | file[file.size() - 20] | file[file.size() - 19], 0);
    }
    TgaWriteOptions tga2{};
    tga2.tga2 = true;
    for (int bits : {8, 24}) {
        const Bytes file = encode(mixed_picture(9, 3, bits, 5), &tga2);
        EXPECT_EQ(file[file.size() - 26 - 1], 0) << bits << "-bit: no alpha";
        EXPECT_EQ(file[17], 0) << bits << "-bit: no alpha bits";
    }
    // The same picture gives the same bytes, every time.
    EXPECT_TRUE(encode(picture, &tga2) == encode(picture, &tga2));
}

// Null options give tga_write's bytes, which declare no alpha bits (screenshots
// among them); all-zero options the same bytes but for a 32-bit picture's
// descriptor, which declares its 8 alpha bits.
TEST_F(WriteAs, PlainOptionsWriteWhatTgaWriteWrites) {
    const TgaWriteOptions zero{};
    for (int bits : {8, 24, 32}) {
        SCOPED_TRACE(bits);
        const Picture picture = mixed_picture(37, 23, bits, 7);
        const std::string path = dir + "/plain.tga";
        ASSERT_EQ(tga_write(path.c_str(), 37, 23, static_cast<std::uint8_t>(bits), malloc_copy(picture.pixels)),
                  TGA_OK);
        const Bytes expected = read_file(path);
        EXPECT_EQ(expected[17], 0);
        EXPECT_TRUE(encode(picture, nullptr) == expected);
        const TgaImage image = picture.record();
        ASSERT_EQ(tga_write_as(path.c_str(), &image, nullptr), TGA_OK);
        EXPECT_TRUE(read_file(path) == expected);
        Bytes declared = expected;
        declared[17] = bits == 32 ? 8 : 0;
        EXPECT_TRUE(encode(picture, &zero) == declared);
        ASSERT_EQ(tga_write_as(path.c_str(), &image, &zero), TGA_OK);
        EXPECT_TRUE(read_file(path) == declared);
    }
}

TEST_F(WriteAs, ColourMapIsExactOrRefused) {
    TgaWriteOptions map{};
    map.colour_map = true;
    // 256 colours fit, exactly; the 257th does not.
    const Picture fits = few_colours(257, 3, 24, 256);
    expect_same_picture(decode(dir, encode(fits, &map)), fits);
    Picture over = fits;
    over.pixels[over.pixels.size() - 1] ^= 0x55;  // a colour of its own
    int status = 0;
    EXPECT_TRUE(encode(over, &map, &status).empty());
    EXPECT_EQ(status, TGA_ERR_COLORMAP);
    // Colours that differ only in alpha are different entries.
    Picture alpha = few_colours(5, 3, 32, 1);
    alpha.pixels[3] = 7;
    const Bytes file = encode(alpha, &map);
    EXPECT_EQ(file[5], 2);
    expect_same_picture(decode(dir, file), alpha);
    // Grey stays grey, of any number of values.
    const Picture grey = mixed_picture(37, 23, 8, 21);
    const Bytes grey_file = encode(grey, &map);
    EXPECT_EQ(grey_file[1], 0);
    EXPECT_EQ(grey_file[2], 3);
    expect_same_picture(decode(dir, grey_file), grey);
}

TEST_F(WriteAs, EmptyPicturesInEveryForm) {
    for (const TgaWriteOptions& options : every_combination()) {
        SCOPED_TRACE(describe(options));
        for (int bits : {8, 24, 32}) {
            Picture empty{0, 3, bits, {}};
            TgaImage image = empty.record();
            image.pixels = nullptr;
            std::uint8_t* bytes = nullptr;
            std::size_t size = 0;
            ASSERT_EQ(tga_encode(&image, &options, &bytes, &size), TGA_OK);
            const Bytes file(bytes, bytes + size);
            std::free(bytes);
            EXPECT_EQ(file.size(), 18 + (options.id ? std::strlen(options.id) : 0) + (options.tga2 ? 521u : 0u));
        }
    }
}

}  // namespace
