// Hostile input through the plugin: every file of the decoder's fuzz corpus and
// its regressions (the directories HOSTILE_DIRS names), from memory by content
// and as "tga", and from a file by name; a picture exactly where
// tga_decode_memory gives one, and under the sanitizers no fault and no leak.

#include "qt_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImageReader>

#include <string>

namespace {

TEST(QtHostile, TheDecodersCorpusGivesWhatTheDecoderGives) {
    const std::string scratch = scratch_dir();
    int files = 0;
    for (const QString& dir : QString::fromUtf8(HOSTILE_DIRS).split(QLatin1Char(':'))) {
        for (const QFileInfo& entry : QDir(dir).entryInfoList(QDir::Files)) {
            if (entry.fileName() == QLatin1String("README.md")) continue;
            SCOPED_TRACE(entry.filePath().toStdString());
            ++files;
            const Bytes file = read_file(entry.filePath().toStdString());
            const Decoded expected(file);
            const bool decodes =
                expected.image->status == TGA_OK && expected.image->width > 0 && expected.image->height > 0;
            for (const char* format : {"", "tga"}) {
                SCOPED_TRACE(*format ? "as tga" : "by content");
                QBuffer buffer;
                buffer.setData(qbytes(file));
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, format);
                // By content the plugin claims fewer files than the decoder reads.
                const bool ours = reader.format() == "tga";
                const QImage image = reader.read();
                if (!ours) continue;
                if (decodes) {
                    expect_image_of_record(image, expected.image);
                } else {
                    EXPECT_TRUE(image.isNull());
                }
            }
            SCOPED_TRACE("by name");
            const std::string path = scratch + "/hostile.tga";
            write_file(path, file);
            const QImage image = QImageReader(QString::fromStdString(path), "tga").read();
            if (decodes) {
                expect_image_of_record(image, expected.image);
            } else {
                EXPECT_TRUE(image.isNull());
            }
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
