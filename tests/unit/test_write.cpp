// The writer and the numbered writer: the bytes of the file, round trips through
// the reader, and the failures that must not pass for success.

#include "plain_loops.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>

using namespace texturen::detail;

namespace {

// Any failure of stat counts as absent, and a directory counts as present, so this tells whether
// the path resolves and not what is there.
bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The two arrays of each case show the byte order: at 24 and 32 bits the first and third byte of
// each pixel change places, so 30, 20, 10 is stored as 10, 20, 30 and a fourth byte such as 40
// stays put. At 8 and 16 bits the bytes go out as they are, under image type 3.
TEST(Writer, HeaderAndPixelBytes) {
    const std::string path = scratch_dir() + "/out.tga";
    struct Case {
        std::uint8_t bits, type;
        Bytes memory, file;
    } cases[] = {
        {24, 2, {30, 20, 10, 31, 21, 11}, {10, 20, 30, 11, 21, 31}},
        {32, 2, {30, 20, 10, 40, 31, 21, 11, 41}, {10, 20, 30, 40, 11, 21, 31, 41}},
        {8, 3, {5, 6}, {5, 6}},
        {16, 3, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bits));
        ASSERT_EQ(tga_write(path.c_str(), 2, 1, c.bits, malloc_copy(c.memory)), TGA_OK);
        TgaHeader expected;
        expected.image_type = c.type;
        expected.width = 2;
        expected.height = 1;
        expected.bits = c.bits;
        // Comparing the whole file also pins the header fields not set above, and that nothing
        // follows the pixels.
        EXPECT_EQ(read_file(path), tga_bytes(expected, c.file));
    }
}

TEST(Writer, WhatItWritesLoadsBackTheSame) {
    const std::string path = scratch_dir() + "/round.tga";
    for (int bytes_per_pixel : {1, 3, 4}) {
        SCOPED_TRACE(bytes_per_pixel);
        const Bytes picture = f_picture(bytes_per_pixel);
        const auto bits = static_cast<std::uint8_t>(8 * bytes_per_pixel);
        ASSERT_EQ(tga_write(path.c_str(), F_WIDTH, F_HEIGHT, bits, malloc_copy(picture)), TGA_OK);
        // 18 header bytes and the raw pixels: no ID field, colour map or footer.
        EXPECT_EQ(read_file(path).size(), 18u + picture.size());
        TgaImage* image = tga_load(path.c_str());
        ASSERT_EQ(image->status, TGA_OK);
        EXPECT_EQ(image->image_type, bytes_per_pixel == 1 ? 3 : 2);
        EXPECT_EQ(image->bits_per_pixel, bits);
        EXPECT_EQ(image->width, F_WIDTH);
        EXPECT_EQ(image->height, F_HEIGHT);
        EXPECT_EQ(Bytes(image->pixels, image->pixels + picture.size()), picture);
        tga_free(image);
    }
}

// Large pictures go out in staged pieces that do not end on pixel boundaries (the
// header rides in the first); the file must still be the header and every pixel.
TEST(Writer, LargePicturesGoOutWhole) {
    const std::string path = scratch_dir() + "/large.tga";
    struct Case {
        std::uint8_t bits;
        int width, height;
    } cases[] = {{24, 1501, 1000}, {32, 1001, 300}, {8, 3001, 200}, {16, 777, 333}};
    for (const Case& c : cases) {
        const int bytes_per_pixel = c.bits / 8;
        const Bytes picture = noise(static_cast<std::size_t>(c.width) * c.height * bytes_per_pixel, c.bits);
        TgaHeader h;
        // 16-bit pictures are typed 3 like 8-bit ones; only three or four bytes a pixel make type
        // 2.
        h.image_type = bytes_per_pixel > 2 ? 2 : 3;
        h.width = static_cast<std::uint16_t>(c.width);
        h.height = static_cast<std::uint16_t>(c.height);
        h.bits = c.bits;
        const Bytes expected = tga_bytes(h, swapped(picture, bytes_per_pixel));
        // Each loop form rewrites the same path and is held to the one expected file, so the forms
        // must also agree with each other.
        for (Kernels plain : LOOP_FORMS) {
            LoopForm form(plain);
            SCOPED_TRACE(std::to_string(c.bits) + " bits, " + loop_form_name(plain));
            ASSERT_EQ(tga_write(path.c_str(), static_cast<std::int16_t>(c.width), static_cast<std::int16_t>(c.height),
                                c.bits, malloc_copy(picture)),
                      TGA_OK);
            EXPECT_TRUE(read_file(path) == expected);
        }
    }
}

TEST(Writer, RefusesWhatItCannotWrite) {
    const std::string dir = scratch_dir();
    const std::string path = dir + "/refused.tga";
    // Each call is handed a buffer it must release; the sanitizer build sees a leak.
    EXPECT_EQ(tga_write(path.c_str(), -1, 2, 24, malloc_copy(Bytes(6))), TGA_ERR_TYPE);
    EXPECT_EQ(tga_write(path.c_str(), 2, -2, 24, malloc_copy(Bytes(6))), TGA_ERR_TYPE);
    EXPECT_EQ(tga_write(path.c_str(), 2, 2, 24, nullptr), TGA_ERR_TYPE);
    // This has to come before the empty image below, which succeeds and creates this very path.
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(tga_write(nullptr, 1, 1, 24, malloc_copy(Bytes(3))), TGA_ERR_OPEN);
    EXPECT_EQ(tga_write((dir + "/no/such/dir.tga").c_str(), 1, 1, 24, malloc_copy(Bytes(3))), TGA_ERR_OPEN);
    // An empty image needs no buffer.
    EXPECT_EQ(tga_write(path.c_str(), 0, 5, 24, nullptr), TGA_OK);
    // 0 x 5 pixels leave the header alone.
    EXPECT_EQ(read_file(path).size(), 18u);
}

// A depth between whole bytes would go into the header while each pixel took
// bits / 8 bytes (15 bits as one): refused before the file is touched, the buffer
// released all the same. Below 8 bits a pixel takes no bytes, as the header says.
TEST(Writer, DepthsBetweenWholeBytesAreRefused) {
    const std::string dir = scratch_dir();
    // One path never exists and the other holds known bytes, so a refusal that came after opening
    // would show either as a new file or as lost contents.
    const std::string fresh = dir + "/fresh.tga", old = dir + "/old.tga";
    const Bytes old_bytes = {'o', 'l', 'd'};
    write_file(old, old_bytes);
    for (int bits : {9, 12, 15, 17, 20, 23, 25, 31}) {
        SCOPED_TRACE(bits);
        const auto depth = static_cast<std::uint8_t>(bits);
        // The division rounds down as in the writer: 15 bits give 6 pixels of 1 byte, 31 bits give
        // 6 of 3 bytes.
        const std::size_t size = 3 * 2 * static_cast<std::size_t>(bits / 8);
        EXPECT_EQ(tga_write(fresh.c_str(), 3, 2, depth, malloc_copy(Bytes(size, 7))), TGA_ERR_TYPE);
        EXPECT_EQ(tga_write(old.c_str(), 3, 2, depth, malloc_copy(Bytes(size, 7))), TGA_ERR_TYPE);
        // The depth is refused even where there are no pixels to write.
        EXPECT_EQ(tga_write(fresh.c_str(), 0, 0, depth, nullptr), TGA_ERR_TYPE);
        EXPECT_FALSE(exists(fresh));
        EXPECT_EQ(read_file(old), old_bytes);
    }
    for (int bits : {0, 1, 4, 7}) {
        SCOPED_TRACE(bits);
        const auto depth = static_cast<std::uint8_t>(bits);
        ASSERT_EQ(tga_write(fresh.c_str(), 3, 2, depth, malloc_copy(Bytes(1, 7))), TGA_OK);
        TgaHeader expected;
        expected.image_type = 3;
        expected.width = 3;
        expected.height = 2;
        expected.bits = depth;
        // The header still declares 3 x 2 pixels, but bits / 8 is 0, so no pixel bytes follow and
        // the byte in the buffer is not written.
        EXPECT_EQ(read_file(fresh), tga_bytes(expected));
    }
}

// On Linux /dev/full opens normally and fails each write for lack of space, so the error has to
// come from writing, not from opening. A writer that buffers its output must therefore also report
// a failure that shows only at the flush or close.
TEST(Writer, FullDiskIsAnError) {
    EXPECT_EQ(tga_write("/dev/full", 64, 64, 24, malloc_copy(Bytes(64 * 64 * 3))), TGA_ERR_WRITE);
    // Even a header alone does not fit.
    EXPECT_EQ(tga_write("/dev/full", 0, 0, 8, nullptr), TGA_ERR_WRITE);
}

class Numbered : public ::testing::Test {
protected:
    std::string dir = scratch_dir();
    // The counter is a global that outlives each test, so without this reset the expected names
    // would depend on which tests ran before.
    void SetUp() override { snapshot_counter = 0; }

    int write(const std::string& prefix) { return tga_write_numbered(prefix.c_str(), 1, 1, 8, malloc_copy(Bytes{9})); }
};

TEST_F(Numbered, NamesCountUpFromZero) {
    EXPECT_EQ(write(dir + "/shot"), TGA_OK);
    EXPECT_EQ(write(dir + "/shot"), TGA_OK);
    EXPECT_TRUE(exists(dir + "/shot0.tga"));
    EXPECT_TRUE(exists(dir + "/shot1.tga"));
    // Going from 999 to 1000 shows that the number is neither padded nor cut to a fixed width.
    snapshot_counter = 999;
    EXPECT_EQ(write(dir + "/shot"), TGA_OK);
    EXPECT_EQ(write(dir + "/shot"), TGA_OK);
    EXPECT_TRUE(exists(dir + "/shot999.tga"));
    EXPECT_TRUE(exists(dir + "/shot1000.tga"));
    // The counter holds the next number to use, not the last one used.
    EXPECT_EQ(snapshot_counter, 1001);
}

TEST_F(Numbered, EmptyPrefixNamesTheNumberAlone) {
    // With an empty prefix the name is relative, so the files land in the working directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(tga_write_numbered("", 1, 1, 8, malloc_copy(Bytes{1})), TGA_OK);
    EXPECT_EQ(tga_write_numbered("", 1, 1, 8, malloc_copy(Bytes{2})), TGA_OK);
    EXPECT_TRUE(exists(dir + "/0.tga"));
    EXPECT_TRUE(exists(dir + "/1.tga"));
}

// The number is taken before the outcome is known: the missing directory uses up 0, b gets 1, and
// the null prefix uses up 2 although no name can be made from it, which leaves 3.
TEST_F(Numbered, FailedWriteUsesUpItsNumber) {
    EXPECT_EQ(write(dir + "/shots/a"), TGA_ERR_OPEN);
    EXPECT_EQ(write(dir + "/b"), TGA_OK);
    EXPECT_TRUE(exists(dir + "/b1.tga"));
    EXPECT_EQ(tga_write_numbered(nullptr, 1, 1, 8, malloc_copy(Bytes{1})), TGA_ERR_OPEN);
    EXPECT_EQ(snapshot_counter, 3);
}

// The largest number is still used, then the next name carries a minus sign. Plain signed overflow
// is undefined in C++, so the counter needs a wrap that is well defined.
TEST_F(Numbered, CounterWrapsToTheSmallestNumber) {
    snapshot_counter = INT32_MAX;
    EXPECT_EQ(write(dir + "/w"), TGA_OK);
    EXPECT_EQ(write(dir + "/w"), TGA_OK);
    EXPECT_TRUE(exists(dir + "/w2147483647.tga"));
    EXPECT_TRUE(exists(dir + "/w-2147483648.tga"));
    EXPECT_EQ(snapshot_counter, INT32_MIN + 1);
}

}  // namespace
