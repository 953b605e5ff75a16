// The reader: which status each kind of file gets, and the pixels it yields.

#include "plain_loops.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <cstdint>

using namespace texturen::detail;

namespace {

// Owns one image from the reader and frees it when the scope ends, also when a failing ASSERT
// returns from the test body early. Copying is not disabled, and a copy would free the same image
// twice, so build it in place and do not pass it around by value.
struct Loaded {
    TgaImage* image;
    ~Loaded() { tga_free(image); }
};

class Reader : public ::testing::Test {
protected:
    // Must stay declared above path, whose initialiser reads it; members are initialised in
    // declaration order.
    std::string dir = scratch_dir();
    std::string path = dir + "/in.tga";

    // Rewrites the test's one input file and loads it. The caller owns the returned image, hence
    // the Loaded wrapped around each call.
    TgaImage* load(const Bytes& bytes) {
        write_file(path, bytes);
        return tga_load(path.c_str());
    }
};

TEST_F(Reader, StatusOfEachKindOfFile) {
    TgaHeader with_id = header(2, 2, 2, 24);
    // Declares 255 bytes of ID where the case supplies only 20. The 12 pixel bytes of a 2 x 2
    // picture would fit in those 20, so a reader that ignored the ID length would wrongly report
    // success.
    with_id.id_length = 255;
    TgaHeader with_map = header(2, 1, 1, 24);
    with_map.colour_map_type = 1;
    // Four entries of 3 bytes make a 12-byte map, but the case supplies 5 bytes. The single 3-byte
    // pixel would fit in them, so success here would mean the map was not skipped.
    with_map.colour_map_length = 4;
    with_map.colour_map_bits = 24;
    const Bytes full_header = tga_bytes(header(2, 1, 1, 24));
    // The cut-short cases pin the order of the checks: the type is judged before the rest of the
    // header is needed, so four bytes suffice for TGA_ERR_COLORMAP, while an accepted type with 17
    // of the 18 header bytes gives TGA_ERR_READ. The largest claim is 32767 * 32767 * 4 =
    // 4,294,705,156 bytes.
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
    } cases[] = {
        {"empty file: type 0", {}, TGA_ERR_TYPE},
        {"type 0", tga_bytes(header(0, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"colour-mapped", tga_bytes(header(1, 1, 1, 8), Bytes(1)), TGA_ERR_COLORMAP},
        {"colour-mapped, header cut short", Bytes{0, 1, 1, 0}, TGA_ERR_COLORMAP},
        {"RLE colour-mapped", tga_bytes(header(9, 1, 1, 8), Bytes(2)), TGA_ERR_TYPE},
        {"RLE true-colour", tga_bytes(header(10, 1, 1, 24), Bytes(4)), TGA_ERR_TYPE},
        {"RLE grey", tga_bytes(header(11, 1, 1, 8), Bytes(2)), TGA_ERR_TYPE},
        {"true-colour header cut short", Bytes(full_header.begin(), full_header.begin() + 17), TGA_ERR_READ},
        {"width with the top bit set", tga_bytes(header(2, 0x8000, 1, 24)), TGA_ERR_TYPE},
        {"height with the top bit set", tga_bytes(header(3, 1, 0xffff, 8)), TGA_ERR_TYPE},
        {"pixel data one byte short", tga_bytes(header(2, 3, 2, 24), Bytes(17)), TGA_ERR_READ},
        {"no pixel data at all", tga_bytes(header(3, 4, 4, 8)), TGA_ERR_READ},
        {"ID field longer than the file", tga_bytes(with_id, Bytes(20)), TGA_ERR_READ},
        {"colour map longer than the file", tga_bytes(with_map, Bytes(5)), TGA_ERR_READ},
        {"18 bytes claiming 4 GiB", tga_bytes(header(2, 32767, 32767, 32)), TGA_ERR_READ},
        {"depth below 8: empty image", tga_bytes(header(3, 4, 4, 7)), TGA_OK},
        // Not whole bytes: bits / 8 bytes a pixel would be half the file's pixels.
        {"15-bit true-colour", tga_bytes(header(2, 2, 2, 15), Bytes(8)), TGA_ERR_TYPE},
        {"9-bit grey", tga_bytes(header(3, 2, 2, 9), Bytes(8)), TGA_ERR_TYPE},
        {"20-bit true-colour", tga_bytes(header(2, 2, 2, 20), Bytes(12)), TGA_ERR_TYPE},
        {"31-bit true-colour", tga_bytes(header(2, 2, 2, 31), Bytes(16)), TGA_ERR_TYPE},
        {"16-bit true-colour", tga_bytes(header(2, 2, 2, 16), Bytes(8)), TGA_OK},
        {"8-bit grey", tga_bytes(header(3, 2, 2, 8), Bytes(4)), TGA_OK},
        {"1-bit grey: empty image", tga_bytes(header(3, 2, 2, 1), Bytes(1)), TGA_OK},
        {"width 0: empty image", tga_bytes(header(2, 0, 9, 24)), TGA_OK},
        {"height 0: empty image", tga_bytes(header(3, 9, 0, 8)), TGA_OK},
        {"trailing footer is ignored", tga_bytes(header(3, 2, 1, 8), Bytes(2 + 26, 'x')), TGA_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded{load(c.bytes)};
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.image->status, c.status);
        // A buffer goes out only with a complete image.
        EXPECT_EQ(loaded.image->pixels != nullptr, c.status == TGA_OK);
    }
}

TEST_F(Reader, RefusedFileKeepsItsHeaderFields) {
    Loaded negative{load(tga_bytes(header(2, 0x8001, 7, 32)))};
    EXPECT_EQ(negative.image->status, TGA_ERR_TYPE);
    EXPECT_EQ(negative.image->image_type, 2);
    EXPECT_EQ(negative.image->bits_per_pixel, 32);
    // The 16-bit field is taken as signed: 0x8001 is 32769, and 32769 - 65536 = -32767.
    EXPECT_EQ(negative.image->width, -32767);
    EXPECT_EQ(negative.image->height, 7);

    Loaded rle{load(tga_bytes(header(10, 640, 480, 24)))};
    EXPECT_EQ(rle.image->status, TGA_ERR_TYPE);
    EXPECT_EQ(rle.image->image_type, 10);
    EXPECT_EQ(rle.image->width, 640);
    EXPECT_EQ(rle.image->height, 480);
}

TEST(ReaderOpen, MissingFileNullPathAndDirectory) {
    Loaded missing{tga_load("/nonexistent/texturen/none.tga")};
    ASSERT_NE(missing.image, nullptr);
    EXPECT_EQ(missing.image->status, TGA_ERR_OPEN);
    EXPECT_EQ(missing.image->pixels, nullptr);
    EXPECT_EQ(missing.image->image_type, 0);

    Loaded null_path{tga_load(nullptr)};
    ASSERT_NE(null_path.image, nullptr);
    EXPECT_EQ(null_path.image->status, TGA_ERR_OPEN);

    // A directory opens but cannot be read.
    Loaded directory{tga_load(scratch_dir().c_str())};
    // Differs from the empty file, which gives TGA_ERR_TYPE: a read that fails is not treated as a
    // file that merely ends early.
    EXPECT_EQ(directory.image->status, TGA_ERR_READ);

    tga_free(nullptr);
}

// At 24 and 32 bits the first and third bytes of a pixel change places and a fourth stays put; 8-
// and 16-bit pixels arrive as stored.
TEST_F(Reader, PixelsPerDepth) {
    struct Case {
        std::uint8_t type, bits;
        Bytes file_pixel, memory_pixel;
    } cases[] = {
        {2, 24, {10, 20, 30}, {30, 20, 10}}, {2, 32, {10, 20, 30, 40}, {30, 20, 10, 40}}, {3, 8, {77}, {77}},
        {2, 16, {0x1f, 0x7c}, {0x1f, 0x7c}}, {3, 16, {0x12, 0x34}, {0x12, 0x34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bits));
        // Two pixels, so that the exchange is seen to step by whole pixels.
        Bytes file = c.file_pixel, memory = c.memory_pixel;
        // Raises the copy by one before the original goes in front of it, so the 24-bit file holds
        // 10 20 30 11 21 31 and memory must hold 30 20 10 31 21 11.
        for (std::uint8_t& byte : file) byte = static_cast<std::uint8_t>(byte + 1);
        file.insert(file.begin(), c.file_pixel.begin(), c.file_pixel.end());
        for (std::uint8_t& byte : memory) byte = static_cast<std::uint8_t>(byte + 1);
        memory.insert(memory.begin(), c.memory_pixel.begin(), c.memory_pixel.end());

        Loaded loaded{load(tga_bytes(header(c.type, 2, 1, c.bits), file))};
        ASSERT_EQ(loaded.image->status, TGA_OK);
        EXPECT_EQ(Bytes(loaded.image->pixels, loaded.image->pixels + memory.size()), memory);
    }
}

TEST_F(Reader, PixelsStartAfterIdFieldAndColourMap) {
    const Bytes picture = f_picture(3);
    TgaHeader h = header(2, F_WIDTH, F_HEIGHT, 24);
    h.id_length = 11;
    h.colour_map_type = 1;
    h.colour_map_length = 3;
    // Dividing 15 by 8 without rounding up would give 1 byte an entry, skip 3 bytes instead of 6,
    // and take the last three 'm' bytes as the first pixel.
    h.colour_map_bits = 15;  // 15-bit entries take 2 bytes each
    Bytes rest(11, 'i');
    rest.insert(rest.end(), 6, 'm');
    const Bytes file_pixels = swapped(picture, 3);
    rest.insert(rest.end(), file_pixels.begin(), file_pixels.end());

    Loaded loaded{load(tga_bytes(h, rest))};
    ASSERT_EQ(loaded.image->status, TGA_OK);
    EXPECT_EQ(Bytes(loaded.image->pixels, loaded.image->pixels + picture.size()), picture);
}

TEST_F(Reader, TopFirstFilesAreTurnedBottomFirst) {
    for (int bytes_per_pixel : {1, 3, 4}) {
        SCOPED_TRACE(bytes_per_pixel);
        const Bytes picture = f_picture(bytes_per_pixel);
        TgaHeader h =
            header(bytes_per_pixel == 1 ? 3 : 2, F_WIDTH, F_HEIGHT, static_cast<std::uint8_t>(8 * bytes_per_pixel));
        h.descriptor = 0x20;
        // Built backwards from the expected memory: channels exchanged, then rows reversed. The
        // reader has to undo both to get the picture back.
        const Bytes top_first = rows_reversed(swapped(picture, bytes_per_pixel), F_WIDTH * bytes_per_pixel);

        Loaded loaded{load(tga_bytes(h, top_first))};
        ASSERT_EQ(loaded.image->status, TGA_OK);
        EXPECT_EQ(Bytes(loaded.image->pixels, loaded.image->pixels + picture.size()), picture);
    }
}

// Large pictures are read in pieces of whole rows and finished piece by piece:
// odd row lengths, several pieces with a short last one, both row orders, both
// forms of the loops; 4.5 MB at 24 bits also takes the prefaulting of a fresh buffer.
TEST_F(Reader, LargePicturesArriveWholeInEveryRowOrder) {
    // The rows are 4503, 4004 and 3001 bytes long; the first case totals 4,503,000 bytes.
    struct Case {
        std::uint8_t type, bits;
        int width, height;
    } cases[] = {{2, 24, 1501, 1000}, {2, 32, 1001, 300}, {3, 8, 3001, 200}};
    for (const Case& c : cases) {
        const int bytes_per_pixel = c.bits / 8;
        const int row_bytes = c.width * bytes_per_pixel;
        const Bytes file_pixels = noise(static_cast<std::size_t>(row_bytes) * c.height, c.bits);
        const Bytes bottom_first = swapped(file_pixels, bytes_per_pixel);
        // The same pixel bytes are stored for both row orders; only the descriptor and the
        // expected result change.
        for (bool top_first : {false, true}) {
            TgaHeader h = header(c.type, c.width, c.height, c.bits);
            h.descriptor = top_first ? 0x20 : 0;
            write_file(path, tga_bytes(h, file_pixels));
            const Bytes expected = top_first ? rows_reversed(bottom_first, row_bytes) : bottom_first;
            for (Kernels plain : LOOP_FORMS) {
                // Declared before the load and alive until the end of the iteration, so the whole
                // load runs under the chosen loop form.
                LoopForm form(plain);
                SCOPED_TRACE(std::to_string(c.bits) + " bits, " + (top_first ? "top" : "bottom") + " row first, " +
                             loop_form_name(plain));
                Loaded loaded{tga_load(path.c_str())};
                ASSERT_EQ(loaded.image->status, TGA_OK);
                // The status assertion above must come first, since this reads expected.size()
                // bytes through the pixel pointer. A mismatch reports only false, not the
                // position.
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), loaded.image->pixels));
            }
        }
    }
}

}  // namespace
