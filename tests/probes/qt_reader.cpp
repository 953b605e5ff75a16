// Which reader a Qt program gets for a TGA file, with Qt's plugins taken from one
// folder alone (an installed tree's, not this machine's), for the package test:
//
//     qt5_reader PLUGIN_FOLDER FILE...
//
// prints whether the keys "texturen" and "tga" are there, then for each file by its
// suffix and by its content the format Qt chose and whether the picture is
// tga_decode's ("same"), another ("differs") or none ("refused").

#include "texturen/tga.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstring>

namespace {

const char* verdict(const QImage& image, const TgaImage* expected) {
    if (image.isNull()) return "refused";
    if (!expected || expected->status != TGA_OK || image.width() != expected->width ||
        image.height() != expected->height) {
        return "differs";
    }
    const QImage rgba = image.convertToFormat(expected->bits_per_pixel == 8    ? QImage::Format_Grayscale8
                                              : expected->bits_per_pixel == 24 ? QImage::Format_RGB888
                                                                               : QImage::Format_RGBA8888);
    const std::size_t row_bytes = static_cast<std::size_t>(expected->width) * (expected->bits_per_pixel / 8);
    for (int y = 0; y < rgba.height(); ++y) {
        const std::uint8_t* row = expected->pixels + static_cast<std::size_t>(expected->height - 1 - y) * row_bytes;
        if (std::memcmp(rgba.constScanLine(y), row, row_bytes) != 0) return "differs";
    }
    return "same";
}

// The format Qt chooses for the file by its suffix and by its content, and its verdicts.
void show_readers(const char* name) {
    const QString path = QString::fromLocal8Bit(name);
    TgaImage* expected = tga_decode(name);

    QImageReader by_suffix(path);
    const QByteArray suffix_format = by_suffix.format();
    std::printf("by suffix: %s %s\n", suffix_format.isEmpty() ? "none" : suffix_format.constData(),
                verdict(by_suffix.read(), expected));

    QFile file(path);
    QBuffer buffer;
    if (file.open(QIODevice::ReadOnly)) buffer.setData(file.readAll());
    buffer.open(QIODevice::ReadOnly);
    QImageReader by_content(&buffer);
    const QByteArray content_format = by_content.format();
    std::printf("by content: %s %s\n", content_format.isEmpty() ? "none" : content_format.constData(),
                verdict(by_content.read(), expected));
    tga_free(expected);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PLUGIN_FOLDER FILE...\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    QCoreApplication::setLibraryPaths({QString::fromLocal8Bit(argv[1])});
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    std::printf("texturen: %s\n", formats.contains("texturen") ? "yes" : "no");
    std::printf("tga: %s\n", formats.contains("tga") ? "yes" : "no");
    for (int i = 2; i < argc; ++i) show_readers(argv[i]);
    return 0;
}
