// tga_write_as and tga_encode refused: every record, option and path they turn
// down leaves no file (an old one as it was) and no buffer.

#include "texturen/tga.h"
#include "tga_fixture.h"
#include "write_as_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Each case goes through tga_encode and then tga_write_as with the same record and options, and
// both must give the same status. After the table come refusals from outside the record: paths
// that cannot be opened or written, and missing output pointers.
TEST_F(WriteAs, RefusalsLeaveNoFileAndNoBuffer) {
    const Picture good = mixed_picture(37, 23, 24, 31);  // some 500 colours
    // An ID's length is one byte in the TGA header, so 255 characters still fit and 256 do not.
    // Both strings must outlive the table, which keeps only their c_str() pointers.
    const std::string long_id(256, 'x');
    const std::string longest_id(255, 'x');
    struct Case {
        const char* what;
        int status;
        bool null_image;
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
        // A fresh record for each case, so that one case's change cannot cause the next one's
        // refusal.
        TgaImage image = good.record();
        image.status = c.record_status;
        image.bits_per_pixel = static_cast<std::uint8_t>(c.bits);
        image.width = static_cast<std::int16_t>(c.width);
        if (c.no_pixels) image.pixels = nullptr;
        TgaWriteOptions options{};
        options.id = c.id;
        options.colour_map = c.colour_map;
        // Neither output starts at null or 0, so the checks below fail unless tga_encode itself
        // cleared them.
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(1);
        std::size_t size = 1;
        EXPECT_EQ(tga_encode(c.null_image ? nullptr : &image, &options, &bytes, &size), c.status);
        if (c.status != TGA_OK) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0u);
        }
        // A failed EXPECT does not stop the test, so after a refusal bytes could still hold the
        // made-up address 1, which must not reach free.
        std::free(c.status == TGA_OK ? bytes : nullptr);
        const std::string path = dir + "/refused.tga";
        // An old file stands at the path first, so a refusal that truncated or removed it would
        // show.
        write_file(path, Bytes{'o', 'l', 'd'});
        EXPECT_EQ(tga_write_as(path.c_str(), c.null_image ? nullptr : &image, &options), c.status);
        if (c.status != TGA_OK) {
            EXPECT_TRUE(read_file(path) == (Bytes{'o', 'l', 'd'}));
        }
    }
    const TgaImage image = good.record();
    EXPECT_EQ(tga_write_as(nullptr, &image, nullptr), TGA_ERR_OPEN);
    EXPECT_EQ(tga_write_as((dir + "/no/such/dir.tga").c_str(), &image, nullptr), TGA_ERR_OPEN);
    EXPECT_EQ(tga_write_as(dir.c_str(), &image, nullptr), TGA_ERR_OPEN);  // a directory
    std::size_t size = 0;
    std::uint8_t* bytes = nullptr;
    // The record is good here, so the one missing output pointer alone brings each refusal.
    EXPECT_EQ(tga_encode(&image, nullptr, nullptr, &size), TGA_ERR_TYPE);
    EXPECT_EQ(tga_encode(&image, nullptr, &bytes, nullptr), TGA_ERR_TYPE);
    // /dev/full takes the open and refuses every write: not a regular file, so it stays.
    EXPECT_EQ(tga_write_as("/dev/full", &image, nullptr), TGA_ERR_WRITE);
}

}  // namespace
