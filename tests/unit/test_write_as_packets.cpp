// tga_encode's run-length packets: the fewest bytes for every row, by a plain
// search over every packet, never more than a greedy encoder's, and never across
// the end of a row; and the same bytes by every route through the encoder.

#include "plain_loops.h"
#include "testing/switches.h"
#include "texturen/tga.h"
#include "tga_fixture.h"
#include "write_as_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace texturen::detail;

namespace {

// Where the pixel data lies in one of our files.
std::size_t pixels_start(const Bytes& file) {
    return 18 + file[0] + static_cast<std::size_t>(file[1] == 1 ? (file[5] | file[6] << 8) * (file[7] / 8) : 0);
}

// The packets of one row, checked to end exactly at its end; returns the bytes
// they take.
std::size_t row_packets(const Bytes& file, std::size_t at, int width, int bpp, std::size_t* bytes_read) {
    int pixels = 0;
    std::size_t start = at;
    while (pixels < width) {
        const int count = (file.at(at) & 127) + 1;
        at += 1 + static_cast<std::size_t>((file[at] & 0x80) ? bpp : count * bpp);
        pixels += count;
    }
    EXPECT_EQ(pixels, width) << "a packet crosses the end of a row";
    *bytes_read = at - start;
    return at;
}

// The fewest bytes for one row, by plain search over every packet.
std::size_t fewest_bytes(const std::uint8_t* row, int count, int bpp) {
    std::vector<std::size_t> best(static_cast<std::size_t>(count) + 1, SIZE_MAX);
    best[0] = 0;
    for (int i = 0; i < count; ++i) {
        for (int n = 1; n <= 128 && i + n <= count; ++n) {
            bool same = true;
            for (int k = 1; k < n && same; ++k)
                same = std::memcmp(row + (i + k) * bpp, row + i * bpp, static_cast<std::size_t>(bpp)) == 0;
            if (!same) break;  // no longer run from i
            best[i + n] = std::min(best[i + n], best[i] + 1 + static_cast<std::size_t>(bpp));
        }
        for (int n = 1; n <= 128 && i + n <= count; ++n)
            best[i + n] = std::min(best[i + n], best[i] + 1 + static_cast<std::size_t>(n * bpp));
    }
    return best[static_cast<std::size_t>(count)];
}

// Greedy choices lose bytes on exactly these rows; the encoder must not.
TEST_F(WriteAs, RunLengthPacketsAreTheFewestBytesAndStayInTheirRows) {
    std::vector<Picture> pictures;
    for (int bits : {8, 24, 32}) {
        pictures.push_back(mixed_picture(301, 7, bits, 11 + bits));
        // Pairs and runs of 129, 130, 256 and 257: where a count byte can be saved.
        Picture p{300, 4, bits, {}};
        const int bpp = bits / 8;
        const int lengths[] = {2, 1, 2, 1, 1, 2, 129, 1, 130, 3, 1, 2};
        int colour = 0;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 300; ++colour) {
                const int length = lengths[(colour + y) % 12];
                for (int k = 0; k < length && x < 300; ++k, ++x)
                    for (int c = 0; c < bpp; ++c) p.pixels.push_back(static_cast<std::uint8_t>(colour * 37 + c));
            }
        }
        pictures.push_back(p);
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
                const int length = choice < 3 ? 1 + static_cast<int>(next() >> 23) % 700 : 1 + choice;
                const bool run = (next() >> 31) != 0;
                const std::uint32_t colour = next();
                for (int k = 0; k < length && x < long_ones.width; ++k, ++x) {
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
        std::size_t at = pixels_start(file);
        for (int row = 0; row < picture.height; ++row) {
            std::size_t used = 0;
            at = row_packets(file, at, picture.width, bpp, &used);
            const std::uint8_t* pixels = ordered.data() + static_cast<std::size_t>(row) * picture.width * bpp;
            EXPECT_EQ(used, fewest_bytes(pixels, picture.width, bpp)) << "row " << row;
            EXPECT_LE(used, static_cast<std::size_t>(picture.width * bpp + (picture.width + 127) / 128));
            // Never more than a greedy encoder of the same row.
            EXPECT_LE(used, rle_packets(Bytes(pixels, pixels + picture.width * bpp), bpp).size());
        }
        EXPECT_EQ(at, file.size());
        expect_same_picture(decode(dir, file), picture);
    }
}

// A row described as stretches: a positive length a run of one colour, a
// negative one as many pixels each unlike both neighbours.
using Stretches = std::vector<int>;

struct RowCase {
    const char* what;
    Stretches stretches;
};

// Pixels of `bpp` bytes following `stretches`, each pixel unlike the one before
// unless both are in one run; colours from `seed`.
Bytes row_of(const Stretches& stretches, int bpp, std::uint32_t seed) {
    Bytes row;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    auto push_unlike_last = [&](std::uint32_t v) {
        const auto size = static_cast<std::size_t>(bpp);
        Bytes pixel(size);
        for (std::size_t c = 0; c < size; ++c) pixel[c] = static_cast<std::uint8_t>(v >> (8 * c));
        if (row.size() >= size && std::equal(pixel.begin(), pixel.end(), row.end() - static_cast<long>(size)))
            pixel[0] = static_cast<std::uint8_t>(pixel[0] + 1);
        row.insert(row.end(), pixel.begin(), pixel.end());
    };
    for (int length : stretches) {
        if (length > 0) {
            push_unlike_last(next());
            for (int k = 1; k < length; ++k) row.insert(row.end(), row.end() - bpp, row.end());
        } else {
            for (int k = 0; k < -length; ++k) push_unlike_last(next());
        }
    }
    return row;
}

// A 15- or 16-bit file of three rows following `stretches` (the second reversed),
// decoded: the 24- or 32-bit picture the writer is then given. In the 16-bit one
// the alpha bit is set and clear by turns, seven pixels each.
Picture decoded_from_16_bits(const Stretches& stretches, int bits, std::uint32_t seed) {
    const Stretches reversed(stretches.rbegin(), stretches.rend());
    Bytes pixels;
    int width = 0;
    for (const Stretches* row : {&stretches, &reversed, &stretches}) {
        const Bytes two = row_of(*row, 2, seed++);
        width = static_cast<int>(two.size()) / 2;
        for (std::size_t k = 0; k < two.size(); k += 2) {
            // 15 bits of colour from row_of's pixels; the top bit, alpha in a 16-bit
            // file, set and clear by turns.
            std::uint16_t v = static_cast<std::uint16_t>(two[k] | (two[k + 1] & 0x7f) << 8);
            if (bits == 16 && (k / 2 / 7) % 2 == 0) v = static_cast<std::uint16_t>(v | 0x8000);
            put16(pixels, v);
        }
    }
    TgaHeader h = header(2, width, 3, static_cast<std::uint8_t>(bits));
    h.descriptor = bits == 16 ? 1 : 0;
    const Bytes file = tga_bytes(h, pixels);
    TgaImage* image = tga_decode_memory(file.data(), file.size());
    Picture p{width, 3, image->bits_per_pixel, {}};
    if (image->status == TGA_OK)
        p.pixels.assign(image->pixels, image->pixels + static_cast<std::size_t>(width) * 3 * (p.bits / 8));
    EXPECT_EQ(image->status, TGA_OK);
    tga_free(image);
    return p;
}

// Whichever route a row takes (without the dynamic programme where it may, or
// through it; the AVX2 kernels or the plain loops), the same bytes, the fewest,
// and the picture back. The cases are the routes' edges: literal stretches across
// 128 pixels, runs of 2 and 3 among them, runs of 128 k + 1 (which send a row
// through the programme) and around 128, lone pixels between runs, and rows whose
// stretches end on every side of the kernels' 64-pixel words; at 8, 24 and 32 bits,
// and as 15- and 16-bit files decode to 24 and 32.
TEST_F(WriteAs, RunLengthRoutesGiveTheSameFewestBytes) {
    const std::vector<RowCase> cases = {
        {"literal stretches around 128", {-127, 3, -128, 2, -129, 5, -255, 2, -256, 4, -257}},
        {"runs of 2 and 3 among literals", {-5, 2, -1, 3, -7, 2, 3, -2, 2, 2, -1, 3, 3, -4}},
        {"runs of 128 k + 1", {-3, 129, -2, 257, 129, -1, 385, 4}},
        {"runs around 128", {127, -1, 128, 130, -2, 255, 256, 258, -1, 131}},
        {"lone pixels between runs", {4, -1, 4, -1, -1, 2, -1, 2, 5, -1}},
        {"a run from the first pixel to the last", {301}},
        {"literals from the first pixel to the last", {-301}},
        {"stretches ending at the words' edges", {-63, 2, -62, 64, -64, 1, -1, 65, -66, 3, -61, 2, -60}},
        {"a run across a word's edge", {-62, 4, -63, 6, -120}},
    };
    std::vector<Picture> pictures;
    for (int bits : {8, 24, 32}) {
        const int bpp = bits / 8;
        for (const RowCase& c : cases) {
            // Three rows: as told, reversed, and in other colours.
            Stretches reversed(c.stretches.rbegin(), c.stretches.rend());
            const Bytes rows[] = {row_of(c.stretches, bpp, 5), row_of(reversed, bpp, 6), row_of(c.stretches, bpp, 7)};
            const int width = static_cast<int>(rows[0].size()) / bpp;
            Picture p{width, 3, bits, {}};
            for (const Bytes& row : rows) p.pixels.insert(p.pixels.end(), row.begin(), row.end());
            pictures.push_back(p);
        }
        if (bits != 8) {
            for (const RowCase& c : cases)
                pictures.push_back(decoded_from_16_bits(c.stretches, bits == 24 ? 15 : 16, 9));
        }
        // Literal rows of every width around the kernels' words.
        for (int width = 1; width <= 200; ++width) {
            Picture p{width, 1, bits, row_of({-width}, bpp, static_cast<std::uint32_t>(width))};
            pictures.push_back(p);
        }
    }
    TgaWriteOptions rle{};
    rle.run_length = true;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.width) + " pixels a row, " + std::to_string(picture.bits) + "-bit");
        const Bytes usual = encode(picture, &rle);
        for (Kernels plain : LOOP_FORMS) {
            LoopForm form(plain);
            for (bool programme : {false, true}) {
                pin_run_length_programme(programme);
                const Bytes file = encode(picture, &rle);
                pin_run_length_programme(false);
                EXPECT_TRUE(file == usual) << loop_form_name(plain) << (programme ? ", the programme" : "");
            }
        }
        const int bpp = picture.bits / 8;
        const Bytes ordered = swapped(picture.pixels, bpp);
        std::size_t at = pixels_start(usual);
        for (int row = 0; row < picture.height; ++row) {
            std::size_t used = 0;
            at = row_packets(usual, at, picture.width, bpp, &used);
            const std::uint8_t* pixels = ordered.data() + static_cast<std::size_t>(row) * picture.width * bpp;
            EXPECT_EQ(used, fewest_bytes(pixels, picture.width, bpp)) << "row " << row;
        }
        EXPECT_EQ(at, usual.size());
        expect_same_picture(decode(dir, usual), picture);
    }
}

}  // namespace
