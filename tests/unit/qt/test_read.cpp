// Reading through Qt: every form the decoder reads, by a file's suffix, from a
// sequential device and from a process's output, each giving exactly
// tga_decode_memory's pixels; the key "tga" answered by this plugin, not the
// stock ones; the cheap options; refusals, and Qt's allocation limit.

#include "decode_forms.h"
#include "qt_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QResource>

#include <string>

namespace {

TEST(QtPlugin, IsOnThePluginPathWithItsOwnKeyBesideTga) {
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    EXPECT_TRUE(formats.contains("texturen"));
    EXPECT_TRUE(formats.contains("tga"));
    EXPECT_TRUE(QImageReader::supportedMimeTypes().contains("image/x-tga"));
}

// The picture QImageReader reads from `device` in `format`.
QImage read_from(QIODevice* device, const char* format) {
    QImageReader reader(device, format);
    return reader.read();
}

TEST(QtRead, EveryFormFromAFileAndASequentialDeviceGivesTheDecodersPixels) {
    for (const Form& form : every_form()) {
        for (std::uint8_t origin : ORIGINS) {
            for (bool rle : {false, true}) {
                SCOPED_TRACE(std::string(form.name) + ", descriptor " + std::to_string(origin) +
                             (rle ? ", run-length encoded" : ", uncompressed"));
                const Bytes file = file_of(form, origin, rle);
                const Decoded expected(file);
                // By the file's suffix, as a viewer opens it: the key "tga".
                QImageReader by_suffix(QString::fromStdString(scratch_file("picture.tga", file)));
                EXPECT_EQ(by_suffix.format(), "tga");
                expect_image_of_record(by_suffix.read(), expected.image);
                Trickle pipe(file);
                expect_image_of_record(read_from(&pipe, "texturen"), expected.image);
                for (const std::uint8_t attributes : {0, 3}) {
                    SCOPED_TRACE("extension area, attributes type " + std::to_string(attributes));
                    const Bytes extended = with_extension(file, attributes);
                    const Decoded expected_extended(extended);
                    Trickle extended_pipe(extended, 1);
                    expect_image_of_record(read_from(&extended_pipe, "tga"), expected_extended.image);
                }
            }
        }
    }
}

// A right-to-left, run-length encoded, colour-mapped file: the stock readers
// mirror it or refuse it, so only this plugin reads it right.
Bytes only_ours_reads_right() { return file_of(mapped(8, 24, 3, 20, 0), RIGHT_TO_LEFT | TOP_FIRST, true); }

TEST(QtRead, TheKeyTgaIsThisPluginsBySuffixAndByContent) {
    const Bytes file = only_ours_reads_right();
    const Decoded expected(file);
    const std::string dir = scratch_dir();
    write_file(dir + "/picture.tga", file);
    write_file(dir + "/picture", file);  // as a thumbnailer meets a file without its suffix
    struct Case {
        const char* name;
        bool from_content;
    } cases[] = {{"picture.tga", false}, {"picture", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImageReader reader(QString::fromStdString(dir + "/" + c.name));
        reader.setDecideFormatFromContent(c.from_content);
        EXPECT_EQ(reader.format(), "tga");
        expect_image_of_record(reader.read(), expected.image);
    }
    QBuffer buffer;
    buffer.setData(qbytes(file));
    buffer.open(QIODevice::ReadOnly);
    QImageReader from_content(&buffer);
    expect_image_of_record(from_content.read(), expected.image);
}

TEST(QtRead, AProcesssOutputIsReadToItsEnd) {
    Bytes file = file_of(true_colour(24, 0), TOP_FIRST, true);
    file = with_extension(file, 0);  // a footer that only the end of the stream holds
    const std::string path = scratch_file("picture.tga", file);
    QProcess cat;
    cat.start(QStringLiteral("/bin/cat"), {QString::fromStdString(path)}, QIODevice::ReadOnly);
    ASSERT_TRUE(cat.waitForStarted());
    const Decoded expected(file);
    expect_image_of_record(read_from(&cat, "tga"), expected.image);
    cat.waitForFinished();
}

// A picture inside a larger file (an archive's member): read from where the
// device stands, not from the file's start.
TEST(QtRead, AFileIsReadFromWhereTheDeviceStands) {
    const Bytes picture = file_of(true_colour(32, 8), TOP_FIRST | RIGHT_TO_LEFT, true);
    Bytes archive = noise(100, 7);
    archive.insert(archive.end(), picture.begin(), picture.end());
    QFile file(QString::fromStdString(scratch_file("archive.bin", archive)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(100));
    const Decoded expected(picture);
    expect_image_of_record(read_from(&file, "tga"), expected.image);
}

// A file of Qt's resources has a name but no file of its own on disk.
TEST(QtRead, APictureAmongQtsResources) {
    ASSERT_TRUE(QResource::registerResource(QStringLiteral(RESOURCES_DIR "/pictures.rcc")));
    const Decoded expected(read_file(RESOURCES_DIR "/sample.tga"));
    QImageReader reader(QStringLiteral(":/sample.tga"));
    EXPECT_EQ(reader.format(), "tga");
    expect_image_of_record(reader.read(), expected.image);
    QResource::unregisterResource(QStringLiteral(RESOURCES_DIR "/pictures.rcc"));
}

TEST(QtRead, CanReadAndTheSizePeekWithoutConsuming) {
    const Bytes file = file_of(grey(16), TOP_FIRST, true);
    const Decoded expected(file);
    Trickle pipe(file, 3);
    QImageReader reader(&pipe, "tga");
    EXPECT_TRUE(reader.canRead());
    EXPECT_EQ(reader.size(), QSize(W, H));
    EXPECT_TRUE(reader.canRead());
    expect_image_of_record(reader.read(), expected.image);
}

TEST(QtRead, TheIdFieldIsTheDescription) {
    const Bytes file = file_of(true_colour(32, 8), 0, false);  // its ID field: "picture"
    QBuffer buffer;
    buffer.setData(qbytes(file));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "tga");
    EXPECT_EQ(reader.text(QStringLiteral("Description")), QStringLiteral("picture"));
}

TEST(QtRead, RefusalsGiveNoPicture) {
    const Bytes rle = file_of(true_colour(24, 0), 0, true);
    TgaHeader no_map = header(1, W, H, 8);  // colour-mapped without a map
    TgaHeader type_7 = header(7, W, H, 24);
    Bytes index_outside = file_of(mapped(8, 24, 0, 16, 0), 0, false);
    index_outside.back() = 200;  // the map has 16 entries
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"half a header", Bytes(rle.begin(), rle.begin() + 9)},
        {"the header alone", Bytes(rle.begin(), rle.begin() + 18)},
        {"ends inside the packets", Bytes(rle.begin(), rle.end() - 2)},
        {"colour-mapped without a map", tga_bytes(no_map, Bytes(W * H, 0))},
        {"image type 7", tga_bytes(type_7, Bytes(W * H * 3, 0))},
        {"an index outside the map", index_outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded(c.file);
        ASSERT_NE(decoded.image->status, TGA_OK);
        for (const char* format : {"tga", "texturen"}) {
            Trickle pipe(c.file);
            QImageReader reader(&pipe, format);
            EXPECT_TRUE(reader.read().isNull());
            EXPECT_EQ(reader.error(), QImageReader::InvalidDataError);
        }
        // Nor when the content decides the reader.
        QBuffer buffer;
        buffer.setData(qbytes(c.file));
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(QImageReader(&buffer).read().isNull());
    }
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
// A small file can declare a large picture: its size is checked against Qt's
// limit before a pixel is decoded.
TEST(QtRead, QtsAllocationLimitHoldsBeforeDecoding) {
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);  // MiB
    struct Case {
        int width, height, bits;
        bool fits;
    } cases[] = {
        {512, 512, 24, true},     // 768 KiB
        {1024, 1024, 8, true},    // 1 MiB exactly
        {1024, 1024, 24, false},  // 3 MiB
        {600, 600, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.bits));
        TgaHeader h = header(c.bits == 8 ? 11 : 10, c.width, c.height, static_cast<std::uint8_t>(c.bits));
        Bytes packets;
        const auto pixels = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
        for (std::size_t done = 0; done < pixels; done += 128) {
            packets.push_back(0xff);  // 128 times the next pixel
            packets.insert(packets.end(), static_cast<std::size_t>(c.bits / 8), 0x40);
        }
        Trickle pipe(tga_bytes(h, packets), 4096);
        QImageReader reader(&pipe, "tga");
        EXPECT_EQ(reader.read().isNull(), !c.fits);
    }
    QImageReader::setAllocationLimit(limit);
}
#endif

}  // namespace
