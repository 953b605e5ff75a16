// Telling TGA by content: every header the decoder takes is claimed, and icon and
// cursor directories, which an uncompressed TGA header resembles, are not; real
// icons made by ImageMagick go to Qt's icon reader.

#include "content.h"
#include "decode_forms.h"
#include "qt_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>
#include <string>

namespace {

bool claimed(const Bytes& bytes) { return begins_tga(bytes.data(), std::min(bytes.size(), TGA_CONTENT_BYTES)); }

TEST(QtContent, EveryFormsHeaderIsClaimed) {
    for (const Form& form : every_form()) {
        for (std::uint8_t origin : ORIGINS) {
            SCOPED_TRACE(std::string(form.name) + ", descriptor " + std::to_string(origin));
            EXPECT_TRUE(claimed(file_of(form, origin, false)));
            EXPECT_TRUE(claimed(file_of(form, origin, true)));
        }
    }
    // A one-pixel grey file is shorter than the bytes looked at.
    EXPECT_TRUE(claimed(tga_bytes(header(3, 1, 1, 8), {0x80})));
}

// An icon directory of one entry: type 1 icon or 2 cursor; the entry's hot spot
// (a cursor's) or planes and bits (an icon's) and the image's size and offset.
Bytes icon_directory(int type, std::uint16_t x, std::uint16_t y, std::uint32_t size, std::uint32_t offset) {
    Bytes out = {0, 0, static_cast<std::uint8_t>(type), 0, 1, 0, 16, 16, 0, 0};
    put16(out, x);
    put16(out, y);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(offset >> shift));
    out.resize(out.size() + 64, 0);
    return out;
}

TEST(QtContent, HeadersThatAreNotTgaAreNotClaimed) {
    TgaHeader bad_depth = header(2, 5, 3, 20), no_width = header(2, 0, 3, 24), map_type_2 = header(2, 5, 3, 24),
              mapped_no_map = header(1, 5, 3, 8), grey_24 = header(3, 5, 3, 24), wide = header(2, 40000, 3, 24);
    map_type_2.colour_map_type = 2;
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"fewer bytes than a header", Bytes(17, 0)},
        {"image type 0", tga_bytes(header(0, 5, 3, 24))},
        {"a depth of 20 bits", tga_bytes(bad_depth)},
        {"no width", tga_bytes(no_width)},
        {"colour-map type 2", tga_bytes(map_type_2)},
        {"colour-mapped without a map", tga_bytes(mapped_no_map)},
        {"24-bit grey", tga_bytes(grey_24)},
        {"wider than 32767", tga_bytes(wide)},
        // A cursor whose bytes read as a 5 x 7 24-bit TGA header: hot spot y 5,
        // an image of 0x180007 bytes.
        {"a cursor that reads as a TGA header", icon_directory(2, 3, 5, 0x180007, 22)},
        {"an icon", icon_directory(1, 1, 32, 1128, 22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(claimed(c.bytes));
    }
    // The cursor's bytes are a TGA header the decoder would take, were it not a cursor.
    EXPECT_TRUE(begins_icon_directory(cases[8].bytes.data(), cases[8].bytes.size()));
    TgaInfo info;
    ASSERT_EQ(tga_info_memory(cases[8].bytes.data(), 18, &info), TGA_OK);
    EXPECT_EQ(info.image_type, 2);
    EXPECT_EQ(info.width, 5);
    EXPECT_EQ(info.height, 7);
    EXPECT_EQ(info.bits_per_pixel, 24);
}

// An icon and a cursor written by ImageMagick (a cursor is an icon of type 2
// with hot spots where the icon has planes and bits), read by content.
TEST(QtContent, RealIconsAndCursorsGoToTheIconReader) {
    const std::string dir = scratch_dir();
    const std::string ico = dir + "/icon.ico";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 16x8 xc:red " + ico).c_str()), 0);
    Bytes icon = read_file(ico);
    ASSERT_GE(icon.size(), 22u);
    Bytes cursor = icon;
    cursor[2] = 2;
    cursor[10] = 2;  // hot spot (2, 1)
    cursor[11] = 0;
    cursor[12] = 1;
    cursor[13] = 0;
    for (const Bytes& file : {icon, cursor}) {
        EXPECT_FALSE(claimed(file));
        QBuffer buffer;
        buffer.setData(qbytes(file));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        EXPECT_NE(reader.format(), "tga");
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(16, 8));
        if (!image.isNull()) {
            EXPECT_EQ(image.pixel(15, 0), qRgb(255, 0, 0));
        }
    }
}

}  // namespace
