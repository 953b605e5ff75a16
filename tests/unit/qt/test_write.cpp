// Writing through Qt: every form the writer has, chosen by QImageWriter's
// compression, subtype and description, read back with tga_decode_memory; and
// what the writer cannot hold, refused with nothing written.

#include "grey_formula.h"
#include "qt_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QImageWriter>

#include <string>

namespace {

// The red F on blue (tga_fixture.h), 5 x 7, in a QImage of `format`, rows top
// first; with 4 bytes a pixel its alpha counts up.
QImage f_image(QImage::Format format) {
    const Bytes pixels = rows_reversed(f_picture(4), F_WIDTH * 4);
    QImage rgba(F_WIDTH, F_HEIGHT, QImage::Format_RGBA8888);
    for (int y = 0; y < F_HEIGHT; ++y)
        std::memcpy(rgba.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * F_WIDTH * 4, F_WIDTH * 4);
    return rgba.convertToFormat(format);
}

struct Written {
    bool ok;
    Bytes file;
};

Written write_with(const QImage& image, int compression, const char* subtype, const QString& description) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tga");
    writer.setCompression(compression);
    if (*subtype) writer.setSubType(subtype);
    if (!description.isEmpty()) writer.setText(QStringLiteral("Description"), description);
    const bool ok = writer.write(image);
    return {ok, bytes_of(buffer.data())};
}

TEST(QtWrite, EveryFormReadsBackAsWritten) {
    struct Case {
        const char* name;
        QImage::Format format;
        const char* subtype;
        int image_type;  // uncompressed; +8 run-length encoded
        int bits;        // of the file's pixels
    } cases[] = {
        {"RGB32", QImage::Format_RGB32, "", 2, 24},
        {"RGB888", QImage::Format_RGB888, "", 2, 24},
        {"ARGB32, straight alpha", QImage::Format_ARGB32, "", 2, 32},
        {"ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied, "", 2, 32},
        {"RGBA8888", QImage::Format_RGBA8888, "", 2, 32},
        {"grey", QImage::Format_Grayscale8, "", 3, 8},
        {"grey as true colour", QImage::Format_Grayscale8, "true-colour", 2, 24},
        {"RGB32 as grey", QImage::Format_RGB32, "grey", 3, 8},
        {"RGB32 colour-mapped", QImage::Format_RGB32, "colour-mapped", 1, 8},
        {"ARGB32 colour-mapped", QImage::Format_ARGB32, "colour-mapped", 1, 8},
    };
    for (const Case& c : cases) {
        for (int compression : {-1, 0, 1, 100}) {
            SCOPED_TRACE(std::string(c.name) + ", compression " + std::to_string(compression));
            const QImage image = f_image(c.format);
            const Written written = write_with(image, compression, c.subtype, QStringLiteral("an F"));
            ASSERT_TRUE(written.ok);
            TgaInfo info;
            ASSERT_EQ(tga_info_memory(written.file.data(), written.file.size(), &info), TGA_OK);
            EXPECT_EQ(info.image_type, c.image_type + (compression > 0 ? 8 : 0));
            EXPECT_EQ(info.bits_per_pixel, c.bits);
            EXPECT_STREQ(info.id, "an F");
            EXPECT_TRUE(info.has_footer);
            // What the file holds is the picture as Qt has it in the decoded format
            // (from a premultiplied one by Qt's own conversion, which loses bits).
            const Decoded decoded(written.file);
            ASSERT_EQ(decoded.image->status, TGA_OK) << decoded.image->reason;
            const QImage::Format format = format_of_bits(decoded.image->bits_per_pixel);
            QImage expected = image.convertToFormat(format);
            if (std::string(c.subtype) == "grey") {
                // The module's grey, not Qt's: tga_to_grey of the 24-bit picture.
                const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
                for (int y = 0; y < rgb.height(); ++y) {
                    for (int x = 0; x < rgb.width(); ++x) {
                        const std::uint8_t* p = rgb.constScanLine(y) + 3 * x;
                        expected.scanLine(y)[x] = grey_formula(p[0], p[1], p[2]);
                    }
                }
            }
            expect_image_of_record(expected, decoded.image);
        }
    }
}

TEST(QtWrite, ALongDescriptionIsCutToTheIdFieldBeforeACharacter) {
    QString text(300, QChar(u'é'));  // two bytes each in UTF-8
    const Written written = write_with(f_image(QImage::Format_RGB32), -1, "", text);
    ASSERT_TRUE(written.ok);
    TgaInfo info;
    ASSERT_EQ(tga_info_memory(written.file.data(), written.file.size(), &info), TGA_OK);
    EXPECT_EQ(info.id_length, 254);
    EXPECT_EQ(QString::fromUtf8(info.id), QString(127, QChar(u'é')));
}

TEST(QtWrite, AFileWrittenByNameReadsBack) {
    const std::string path = scratch_dir() + "/f.tga";
    const QImage image = f_image(QImage::Format_ARGB32);
    ASSERT_TRUE(QImageWriter(QString::fromStdString(path)).write(image));
    // Written by this plugin, not a stock one: the module signs its TGA 2.0 files.
    TgaInfo info;
    ASSERT_EQ(tga_info(path.c_str(), &info), TGA_OK);
    EXPECT_STREQ(info.software_id, "texturen");
    TgaImage* decoded = tga_decode(path.c_str());
    expect_image_of_record(image.convertToFormat(QImage::Format_RGBA8888), decoded);
    tga_free(decoded);
}

// A picture of alpha 0 everywhere, its colours still there, through the writer
// and back through QImageReader: transparent, never made opaque, in every form.
TEST(QtWrite, AWhollyTransparentPictureReadsBackTransparent) {
    QImage clear(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) clear.setPixel(x, y, qRgba(40 * x, 60 * y, 200, 0));
    for (const char* subtype : {"", "colour-mapped"}) {
        for (int compression : {0, 1}) {
            SCOPED_TRACE(std::string(subtype) + ", compression " + std::to_string(compression));
            const Written written = write_with(clear, compression, subtype, QString());
            ASSERT_TRUE(written.ok);
            QBuffer buffer;
            buffer.setData(qbytes(written.file));
            buffer.open(QIODevice::ReadOnly);
            const QImage read = QImageReader(&buffer, "tga").read();
            ASSERT_FALSE(read.isNull());
            EXPECT_TRUE(read.convertToFormat(QImage::Format_ARGB32) == clear);
        }
    }
}

TEST(QtWrite, WhatTheWriterCannotHoldIsRefusedAndNothingWritten) {
    QImage many_colours(300, 1, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x) many_colours.setPixel(x, 0, qRgb(x % 256, x / 256, 7));
    struct Case {
        const char* name;
        QImage image;
        const char* subtype;
    } cases[] = {
        {"more than 256 colours colour-mapped", many_colours, "colour-mapped"},
        {"a side above 32767", QImage(32768, 1, QImage::Format_Grayscale8), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written written = write_with(c.image, 1, c.subtype, QString());
        EXPECT_FALSE(written.ok);
        EXPECT_TRUE(written.file.empty());
    }
}

}  // namespace
