// tga_write_as and tga_encode: every form, read back by the decoder exactly; the
// run-length encoder's packets against a plain search for the fewest bytes; the
// header, ID field, colour map, extension area and footer byte by byte; and every
// refusal.

#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A picture in a record, as tga_decode would hand it out.
struct Picture {
    // bits is 8, 24 or 32 in these tests. record() narrows the sides to 16 bits and the depth to
    // 8, so larger values would not survive the trip.
    int width, height, bits;
    Bytes pixels;  // memory order, bottom row first
    // The record borrows this picture's pixels and does not own them. It must not outlive the
    // picture or go to tga_free, and the const_cast relies on the writers only reading through the
    // pointer.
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
Picture mixed_picture(int width, int height, int bits, std::uint32_t seed) {
    Picture p{width, height, bits, {}};
    const int bpp = bits / 8;
    // One noise byte for each byte of the picture, so a noisy pixel can be looked up by its own
    // place.
    const Bytes random = noise(static_cast<std::size_t>(width) * height * bpp, seed);
    std::uint32_t state = seed;
    // A fixed linear congruential generator on wrapping 32-bit arithmetic: the same seed gives the
    // same picture in each run. Callers take the high bits, because the low bits of such a
    // generator repeat after short periods.
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            // Capping at width - x ends the stretch with its row, so first and at below stay
            // within row y.
            const int stretch = std::min<int>(width - x, 1 + static_cast<int>(next() >> 24) % 300);
            const bool solid = (next() >> 28) % 2 == 0;
            // Taken before the inner loop moves x: a solid stretch repeats the pixel found here.
            const std::size_t first = (static_cast<std::size_t>(y) * width + x) * bpp;
            // This loop advances x for the outer loop as well, which has no step of its own. A
            // stretch is at least one pixel long, so the outer loop always gets on.
            for (int k = 0; k < stretch; ++k, ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * width + x) * bpp;
                for (int c = 0; c < bpp; ++c) p.pixels.push_back(solid ? random[first + c] : random[at + c]);
            }
        }
    }
    return p;
}

// Exactly `colours` colours (of an RGB or RGBA palette), in runs and alone.
Picture few_colours(int width, int height, int bits, int colours) {
    Picture p{width, height, bits, {}};
    const int bpp = bits / 8;
    // The palette's seed is fixed, so the same number of colours at the same depth gives the same
    // palette. That the entries differ from one another rests on the noise.
    const Bytes palette = noise(static_cast<std::size_t>(colours) * bpp, 99);
    // All the colours appear only if width * height is at least colours. With 256 colours at width
    // 257, pixels 0 to 255 take one colour each; pixel 256 has 256 / 5 = 51, a multiple of 3, and
    // takes 1792 % 256 = 0; pixels 260 to 264 have 52 and share colour 52.
    for (int i = 0; i < width * height; ++i) {
        // Every colour once first, then runs of five and single pixels by turns.
        const int c = i < colours ? i : (i / 5 % 3 == 0) ? (i * 7 + i / width) % colours : (i / 5) % colours;
        for (int k = 0; k < bpp; ++k) p.pixels.push_back(palette[static_cast<std::size_t>(c) * bpp + k]);
    }
    return p;
}

// Counts the distinct pixels, alpha included, to tell whether a picture fits a 256-entry map. The
// sort is needed because std::unique drops only neighbouring duplicates.
std::size_t colours(const Picture& picture) {
    const std::size_t bpp = static_cast<std::size_t>(picture.bits / 8);
    std::vector<Bytes> seen;
    for (std::size_t i = 0; i < picture.pixels.size(); i += bpp)
        seen.emplace_back(&picture.pixels[i], &picture.pixels[i] + bpp);
    std::sort(seen.begin(), seen.end());
    return static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

// Runs tga_encode and hands back a copy of its buffer, or no bytes when it refuses. The caller
// gets the result code through status if it asks for it.
Bytes encode(const Picture& picture, const TgaWriteOptions* options, int* status = nullptr) {
    const TgaImage image = picture.record();
    // Both outputs start at values that are neither null nor zero, so the check below proves that
    // a refusal clears them rather than leaving them alone.
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(1);
    std::size_t size = 1;
    const int result = tga_encode(&image, options, &bytes, &size);
    if (status) *status = result;
    Bytes out;
    if (result == TGA_OK) out.assign(bytes, bytes + size);
    EXPECT_TRUE(result == TGA_OK || (bytes == nullptr && size == 0));
    // The buffer belongs to the caller and comes from malloc; after a refusal it is null, which
    // free accepts.
    std::free(bytes);
    return out;
}

// The decoder's reading of `file`.
struct Decoded {
    // After a refusal only status is of use, and pixels stays empty.
    int status, bits, width, height;
    Bytes pixels;
};

// The decoder reads from a path, so the bytes go through a file in dir that the next call
// overwrites.
Decoded decode(const std::string& dir, const Bytes& file) {
    const std::string path = dir + "/decode.tga";
    write_file(path, file);
    TgaImage* image = tga_decode(path.c_str());
    Decoded out{image->status, image->bits_per_pixel, image->width, image->height, {}};
    if (image->status == TGA_OK) {
        // The cast on the first factor makes the whole product a std::size_t.
        const std::size_t size = static_cast<std::size_t>(image->width) * image->height * image->bits_per_pixel / 8;
        out.pixels.assign(image->pixels, image->pixels + size);
    }
    // The pixels were copied into out above, since freeing the record ends their life.
    tga_free(image);
    return out;
}

// The decoder turns a colour-mapped 32-bit file into 32-bit pixels, a grey one
// into grey: the picture itself, whatever the form.
void expect_same_picture(const Decoded& decoded, const Picture& picture) {
    EXPECT_EQ(decoded.status, TGA_OK);
    EXPECT_EQ(decoded.bits, picture.bits);
    EXPECT_EQ(decoded.width, picture.width);
    EXPECT_EQ(decoded.height, picture.height);
    // Compared inside EXPECT_TRUE so that a failure prints one short message instead of thousands
    // of bytes.
    EXPECT_TRUE(decoded.pixels == picture.pixels) << "pixels differ";
}

// All 32 combinations of the five options; the ID a printable one when set.
std::vector<TgaWriteOptions> every_combination() {
    std::vector<TgaWriteOptions> all;
    // Each bit of the counter switches one option: 13 is 8 + 4 + 1, so it sets id, colour_map and
    // run_length and leaves top_first and tga2 off. The ID is a string literal, so the copies in
    // the vector may share its pointer.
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

// Names the options that are on, for the trace of a failing combination; plain options give an
// empty string.
std::string describe(const TgaWriteOptions& o) {
    return std::string(o.run_length ? " run_length" : "") + (o.top_first ? " top_first" : "") +
           (o.colour_map ? " colour_map" : "") + (o.id ? " id" : "") + (o.tga2 ? " tga2" : "");
}

// Where the pixel data lies in one of our files.
std::size_t pixels_start(const Bytes& file) {
    // The 18-byte header, then the ID, then the map: its entry count (low byte first) times the
    // bytes of an entry. A 21-byte ID and 200 entries of 32 bits give 18 + 21 + 800 = 839.
    return 18 + file[0] + static_cast<std::size_t>(file[1] == 1 ? (file[5] | file[6] << 8) * (file[7] / 8) : 0);
}

// The packets of one row, checked to end exactly at its end; returns the bytes
// they take.
std::size_t row_packets(const Bytes& file, std::size_t at, int width, int bpp, std::size_t* bytes_read) {
    // The file does not mark where a row ends, so the packets have to be walked and their pixels
    // added up until the width is reached. The return value is where the next row starts.
    int pixels = 0;
    std::size_t start = at;
    while (pixels < width) {
        // The low seven bits hold the count less one, so a packet covers 1 to 128 pixels. at()
        // throws if the file ends too early, which fails the test instead of reading past the end.
        const int count = (file.at(at) & 127) + 1;
        // The high bit marks a run, which stores one pixel whatever its count. With 3 bytes a
        // pixel, 0x82 is a run of three pixels in 4 bytes, and 0x02 is three literal pixels in 10.
        at += 1 + static_cast<std::size_t>((file[at] & 0x80) ? bpp : count * bpp);
        pixels += count;
    }
    // The loop stops at or past the width, so a larger sum means the last packet reached into the
    // next row.
    EXPECT_EQ(pixels, width) << "a packet crosses the end of a row";
    *bytes_read = at - start;
    return at;
}

// The fewest bytes for one row, by plain search over every packet.
std::size_t fewest_bytes(const std::uint8_t* row, int count, int bpp) {
    // best[i] is the least number of bytes that encodes the first i pixels; SIZE_MAX marks a
    // length not reached yet.
    std::vector<std::size_t> best(static_cast<std::size_t>(count) + 1, SIZE_MAX);
    best[0] = 0;
    // Packets ending at i start before i, so best[i] is final when the loop gets there. It is also
    // finite, because a one-pixel packet leads from each length to the next, so the sums cannot
    // wrap. For A B B C at one byte a pixel, one literal packet costs 5 bytes, while splitting out
    // the pair costs 2 + 2 + 2 = 6, so the answer is 5.
    for (int i = 0; i < count; ++i) {
        for (int n = 1; n <= 128 && i + n <= count; ++n) {
            bool same = true;
            for (int k = 1; k < n && same; ++k)
                same = std::memcmp(row + (i + k) * bpp, row + i * bpp, static_cast<std::size_t>(bpp)) == 0;
            if (!same) break;  // no longer run from i
            best[i + n] = std::min(best[i + n], best[i] + 1 + static_cast<std::size_t>(bpp));
        }
        // Literal packets of each length are tried even where a run is possible, since taking a
        // short run into a literal packet can save a count byte.
        for (int n = 1; n <= 128 && i + n <= count; ++n)
            best[i + n] = std::min(best[i + n], best[i] + 1 + static_cast<std::size_t>(n * bpp));
    }
    return best[static_cast<std::size_t>(count)];
}

class WriteAs : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test and calls this before the body, so dir is set
    // when a test starts.
    void SetUp() override { dir = scratch_dir(); }
    std::string dir;
};

TEST_F(WriteAs, EveryFormDecodesToThePicture) {
    // The sizes reach the edges of the format: 301 and 257 need the high byte of a side, rows of
    // 301 need more than one packet, 256 colours fill the map, and the last picture is a single
    // pixel.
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
            // A refusal is right only for a mapped colour picture with too many colours. Grey
            // pictures are written without a map, so the option cannot fail for them.
            if (options.colour_map && picture.bits != 8 && colours(picture) > 256) {
                EXPECT_EQ(status, TGA_ERR_COLORMAP);
                continue;
            }
            ASSERT_EQ(status, TGA_OK);
            expect_same_picture(decode(dir, file), picture);
            // tga_write_as writes the same bytes.
            const TgaImage image = picture.record();
            const std::string path = dir + "/as.tga";
            // ASSERT rather than EXPECT: after a failed write, as.tga could still hold the bytes
            // of the combination before.
            ASSERT_EQ(tga_write_as(path.c_str(), &image, &options), TGA_OK);
            EXPECT_TRUE(read_file(path) == file);
        }
    }
}

TEST_F(WriteAs, HeaderIdMapAndFooterSayWhatWasAskedFor) {
    // 200 colours in 779 pixels: few enough for a map, and all of them are present, so the
    // header's entry count can be checked exactly.
    const Picture picture = few_colours(41, 19, 32, 200);
    for (const TgaWriteOptions& options : every_combination()) {
        SCOPED_TRACE(describe(options));
        const Bytes file = encode(picture, &options);
        // Stops before the fixed header offsets below are read from a file that is too short.
        ASSERT_GE(file.size(), 18u);
        const bool mapped = options.colour_map;
        EXPECT_EQ(file[1], mapped ? 1 : 0);
        // Type 1 is mapped and 2 is true colour; run-length coding adds 8, giving 9 or 10.
        EXPECT_EQ(file[2], (mapped ? 1 : 2) + (options.run_length ? 8 : 0));
        EXPECT_EQ(file[5] | file[6] << 8, mapped ? 200 : 0);
        EXPECT_EQ(file[7], mapped ? 32 : 0);
        // In a mapped file a pixel is an 8-bit index, and the colour's own depth stands in byte 7
        // instead.
        EXPECT_EQ(file[16], mapped ? 8 : 32);
        EXPECT_EQ(file[17], options.top_first ? 0x20 : 0);
        EXPECT_EQ(file[12] | file[13] << 8, 41);
        EXPECT_EQ(file[14] | file[15] << 8, 19);
        const std::string id = options.id ? options.id : "";
        // Checked with ASSERT because the slice on the next line trusts this length.
        ASSERT_EQ(file[0], id.size());
        EXPECT_EQ(std::string(file.begin() + 18, file.begin() + 18 + static_cast<long>(id.size())), id);
        if (mapped) {
            // The first entry is the first pixel's colour, B, G, R, A.
            const std::size_t entry = 18 + id.size();
            // The picture holds R, G, B, A in memory, so the file's first byte, blue, is the
            // pixel's third.
            EXPECT_EQ(file[entry], picture.pixels[2]);
            EXPECT_EQ(file[entry + 1], picture.pixels[1]);
            EXPECT_EQ(file[entry + 2], picture.pixels[0]);
            EXPECT_EQ(file[entry + 3], picture.pixels[3]);
        }
        const std::string signature = "TRUEVISION-XFILE.";
        // The signature is 17 characters and a closing zero, the last 18 bytes of the file. The
        // size test keeps file.end() - 18 inside the vector, and the comparison also proves that
        // no footer appears unasked.
        const bool footed = file.size() > 26 && std::string(file.end() - 18, file.end() - 1) == signature;
        EXPECT_EQ(footed, options.tga2);
        if (!options.tga2) continue;
        EXPECT_EQ(file.back(), 0);
        // The 26-byte footer opens with the extension area's offset, low byte first. The top byte
        // is widened before its shift, since a byte of 128 or more shifted by 24 would not fit an
        // int.
        const std::size_t extension = file[file.size() - 26] | file[file.size() - 25] << 8 |
                                      file[file.size() - 24] << 16 |
                                      static_cast<std::size_t>(file[file.size() - 23]) << 24;
        // The 495-byte extension area ends where the footer begins. ASSERT, because the checks
        // below index the file from this offset.
        ASSERT_EQ(extension, file.size() - 26 - 495);
        EXPECT_EQ(file[extension] | file[extension + 1] << 8, 495);
        // Building the string from a pointer reads up to the first zero, so this also checks that
        // the name is terminated.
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
        // Counting back 26 bytes for the footer and one more lands on the last byte of the
        // extension area, the one at offset 494 above.
        const Bytes file = encode(mixed_picture(9, 3, bits, 5), &tga2);
        EXPECT_EQ(file[file.size() - 26 - 1], 0) << bits << "-bit: no alpha";
    }
    // The same picture gives the same bytes, every time.
    EXPECT_TRUE(encode(picture, &tga2) == encode(picture, &tga2));
}

TEST_F(WriteAs, PlainOptionsWriteWhatTgaWriteWrites) {
    const TgaWriteOptions zero{};
    for (int bits : {8, 24, 32}) {
        SCOPED_TRACE(bits);
        const Picture picture = mixed_picture(37, 23, bits, 7);
        const std::string path = dir + "/plain.tga";
        // tga_write gets a copy of its own, so the picture stays whole for the comparisons below.
        ASSERT_EQ(tga_write(path.c_str(), 37, 23, static_cast<std::uint8_t>(bits), malloc_copy(picture.pixels)),
                  TGA_OK);
        // Read now, because tga_write_as writes to the same path further down.
        const Bytes expected = read_file(path);
        EXPECT_TRUE(encode(picture, nullptr) == expected);
        EXPECT_TRUE(encode(picture, &zero) == expected);
        const TgaImage image = picture.record();
        ASSERT_EQ(tga_write_as(path.c_str(), &image, nullptr), TGA_OK);
        EXPECT_TRUE(read_file(path) == expected);
    }
}

// Greedy choices lose bytes on exactly these rows; the encoder must not.
TEST_F(WriteAs, RunLengthPacketsAreTheFewestBytesAndStayInTheirRows) {
    std::vector<Picture> pictures;
    for (int bits : {8, 24, 32}) {
        pictures.push_back(mixed_picture(301, 7, bits, 11 + bits));
        // Pairs and runs of 129, 130, 256 and 257: where a count byte can be saved.
        Picture p{300, 4, bits, {}};
        const int bpp = bits / 8;
        // The twelve lengths add up to 275, so a 300-pixel row holds a full cycle wherever it
        // starts. After 128 pixels of the 129 run, the one left over can share a literal packet
        // with the single that follows.
        const int lengths[] = {2, 1, 2, 1, 1, 2, 129, 1, 130, 3, 1, 2};
        int colour = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 300; ++colour) {
                // Adding y shifts the cycle, so the lengths meet the row's end in different
                // places.
                const int length = lengths[(colour + y) % 12];
                for (int k = 0; k < length && x < 300; ++k, ++x)
                    for (int c = 0; c < bpp; ++c) p.pixels.push_back(static_cast<std::uint8_t>(colour * 37 + c));
            }
        }
        pictures.push_back(p);
        // All rows have the same colour, so nothing but the row rule ends a packet at pixel 257.
        // Each row needs three packets, 128 + 128 + 1, which is 6 bytes at 8 bits.
        Picture solid{257, 3, bits, Bytes(static_cast<std::size_t>(257 * 3 * bpp), 9)};
        pictures.push_back(solid);
        // Long stretches of singles and long runs (the encoder fills those in bulk),
        // of random lengths, next to short ones.
        std::uint32_t seed = 77u + static_cast<std::uint32_t>(bits);
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        Picture long_ones{2011, 9, bits, {}};
        for (int y = 0; y < long_ones.height; ++y) {
            for (int x = 0; x < long_ones.width;) {
                const int choice = static_cast<int>(next() >> 29);
                // The top three bits choose: 0 to 2 give a length from the wide range, and 3 to 7
                // give a short one of 4 to 8 pixels.
                const int length = choice < 3 ? 1 + static_cast<int>(next() >> 23) % 700 : 1 + choice;
                const bool run = (next() >> 31) != 0;
                const std::uint32_t colour = next();
                for (int k = 0; k < length && x < long_ones.width; ++k, ++x) {
                    // A run keeps one value and singles draw a new one for each pixel. The
                    // generator's lowest bit flips at each draw, so neighbouring singles differ
                    // even when only the low byte is stored.
                    const std::uint32_t v = run ? colour : next();
                    for (int c = 0; c < bpp; ++c) long_ones.pixels.push_back(static_cast<std::uint8_t>(v >> (8 * c)));
                }
            }
        }
        pictures.push_back(long_ones);
    }
    TgaWriteOptions rle{};
    rle.run_length = true;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.width) + " " + std::to_string(picture.bits));
        const Bytes file = encode(picture, &rle);
        const int bpp = picture.bits / 8;
        const Bytes ordered = swapped(picture.pixels, bpp);
        // With run_length alone there is no ID and no map, so the packets start right after the
        // header.
        std::size_t at = pixels_start(file);
        for (int row = 0; row < picture.height; ++row) {
            std::size_t used = 0;
            at = row_packets(file, at, picture.width, bpp, &used);
            // top_first is off, so the file's rows come in the picture's own order and row n can
            // be set against row n.
            const std::uint8_t* pixels = ordered.data() + static_cast<std::size_t>(row) * picture.width * bpp;
            EXPECT_EQ(used, fewest_bytes(pixels, picture.width, bpp)) << "row " << row;
            // The cost of literal packets alone, which no row may exceed: 301 pixels of 3 bytes
            // take 903 bytes and 3 counts, 906 in all.
            EXPECT_LE(used, static_cast<std::size_t>(picture.width * bpp + (picture.width + 127) / 128));
            // Never more than a greedy encoder of the same row.
            EXPECT_LE(used, rle_packets(Bytes(pixels, pixels + picture.width * bpp), bpp).size());
        }
        // Without tga2 nothing follows the pixels, so the last row's packets must end the file.
        EXPECT_EQ(at, file.size());
        expect_same_picture(decode(dir, file), picture);
    }
}

TEST_F(WriteAs, ColourMapIsExactOrRefused) {
    TgaWriteOptions map{};
    map.colour_map = true;
    // 256 colours fit, exactly; the 257th does not.
    const Picture fits = few_colours(257, 3, 24, 256);
    expect_same_picture(decode(dir, encode(fits, &map)), fits);
    Picture over = fits;
    // The last pixel comes after the 256 that show each colour once, so its old colour is still in
    // the picture and the new one makes 257.
    over.pixels[over.pixels.size() - 1] ^= 0x55;  // a colour of its own
    int status = 0;
    EXPECT_TRUE(encode(over, &map, &status).empty());
    EXPECT_EQ(status, TGA_ERR_COLORMAP);
    // Colours that differ only in alpha are different entries.
    Picture alpha = few_colours(5, 3, 32, 1);
    // Byte 3 is the first pixel's alpha. The other 14 pixels keep the palette's single colour, so
    // the map needs two entries.
    alpha.pixels[3] = 7;
    const Bytes file = encode(alpha, &map);
    EXPECT_EQ(file[5], 2);
    expect_same_picture(decode(dir, file), alpha);
    // Grey stays grey, of any number of values.
    const Picture grey = mixed_picture(37, 23, 8, 21);
    const Bytes grey_file = encode(grey, &map);
    // The map request is passed over for grey: map type 0 and image type 3, not an error.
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
            // No pixels are needed when a side is zero. With a width of 37, the refusal test below
            // expects the same null pointer to be turned down.
            image.pixels = nullptr;
            std::uint8_t* bytes = nullptr;
            std::size_t size = 0;
            ASSERT_EQ(tga_encode(&image, &options, &bytes, &size), TGA_OK);
            const Bytes file(bytes, bytes + size);
            std::free(bytes);
            // Header and ID, then 495 + 26 = 521 bytes when tga2 is on. A picture without pixels
            // has no colours and no packets, so colour_map and run_length add nothing.
            EXPECT_EQ(file.size(), 18 + (options.id ? std::strlen(options.id) : 0) + (options.tga2 ? 521u : 0u));
        }
    }
}

TEST_F(WriteAs, RefusalsLeaveNoFileAndNoBuffer) {
    const Picture good = mixed_picture(37, 23, 24, 31);  // some 500 colours
    // The header keeps the ID's length in one byte, so 255 is the longest that fits and 256 is the
    // first refused. The cases borrow these strings, which must stay alive while the loop runs.
    const std::string long_id(256, 'x');
    const std::string longest_id(255, 'x');
    struct Case {
        const char* what;
        int status;
        bool null_image;
        // These overwrite the good record's fields, so each case can be wrong in one respect and
        // right in the others.
        int record_status, bits, width;
        bool no_pixels;
        const char* id;
        bool colour_map;
    };
    const Case cases[] = {
        {"null image", TGA_ERR_TYPE, true, TGA_OK, 24, 37, false, nullptr, false},
        {"a refused record", TGA_ERR_TYPE, false, TGA_ERR_READ, 24, 37, false, nullptr, false},
        {"16 bits", TGA_ERR_TYPE, false, TGA_OK, 16, 37, false, nullptr, false},
        {"15 bits", TGA_ERR_TYPE, false, TGA_OK, 15, 37, false, nullptr, false},
        {"0 bits", TGA_ERR_TYPE, false, TGA_OK, 0, 37, false, nullptr, false},
        {"negative width", TGA_ERR_TYPE, false, TGA_OK, 24, -37, false, nullptr, false},
        {"no pixels", TGA_ERR_TYPE, false, TGA_OK, 24, 37, true, nullptr, false},
        {"ID of 256 bytes", TGA_ERR_TYPE, false, TGA_OK, 24, 37, false, long_id.c_str(), false},
        {"too many colours", TGA_ERR_COLORMAP, false, TGA_OK, 24, 37, false, nullptr, true},
        {"ID of 255 bytes", TGA_OK, false, TGA_OK, 24, 37, false, longest_id.c_str(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TgaImage image = good.record();
        image.status = c.record_status;
        image.bits_per_pixel = static_cast<std::uint8_t>(c.bits);
        image.width = static_cast<std::int16_t>(c.width);
        if (c.no_pixels) image.pixels = nullptr;
        TgaWriteOptions options{};
        options.id = c.id;
        options.colour_map = c.colour_map;
        // Values a refusal has to clear, as in encode above.
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(1);
        std::size_t size = 1;
        EXPECT_EQ(tga_encode(c.null_image ? nullptr : &image, &options, &bytes, &size), c.status);
        if (c.status != TGA_OK) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0u);
        }
        // Frees a real buffer only; after an expected refusal there is none to release.
        std::free(c.status == TGA_OK ? bytes : nullptr);
        const std::string path = dir + "/refused.tga";
        // An existing file shows that a refusal comes before the target is opened for writing: its
        // three bytes must still be there afterwards. The accepted case replaces them.
        write_file(path, Bytes{'o', 'l', 'd'});
        EXPECT_EQ(tga_write_as(path.c_str(), c.null_image ? nullptr : &image, &options), c.status);
        if (c.status != TGA_OK) {
            EXPECT_TRUE(read_file(path) == (Bytes{'o', 'l', 'd'}));
        }
    }
    const TgaImage image = good.record();
    // With a good picture, a path that is null, lies in a missing directory or names a directory
    // is an open error, not a type error.
    EXPECT_EQ(tga_write_as(nullptr, &image, nullptr), TGA_ERR_OPEN);
    EXPECT_EQ(tga_write_as((dir + "/no/such/dir.tga").c_str(), &image, nullptr), TGA_ERR_OPEN);
    EXPECT_EQ(tga_write_as(dir.c_str(), &image, nullptr), TGA_ERR_OPEN);  // a directory
    std::size_t size = 0;
    std::uint8_t* bytes = nullptr;
    // Null options are allowed, but both output pointers are required.
    EXPECT_EQ(tga_encode(&image, nullptr, nullptr, &size), TGA_ERR_TYPE);
    EXPECT_EQ(tga_encode(&image, nullptr, &bytes, nullptr), TGA_ERR_TYPE);
    // /dev/full takes the open and refuses every write: not a regular file, so it stays.
    EXPECT_EQ(tga_write_as("/dev/full", &image, nullptr), TGA_ERR_WRITE);
}

}  // namespace
