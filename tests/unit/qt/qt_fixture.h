// What the Qt plugin's tests share: a device that gives its bytes as a pipe does,
// a few at a time and never seeking, and the check that a QImage holds exactly
// what tga_decode_memory makes of the same bytes.

#ifndef TEXTUREN_TESTS_QT_FIXTURE_H
#define TEXTUREN_TESTS_QT_FIXTURE_H

#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <string>

// Sequential, as a pipe or a socket: no size, no seeking, and at most `piece`
// bytes a read, so that a reader that takes one read for the whole shows.
class Trickle : public QIODevice {
public:
    explicit Trickle(const Bytes& bytes, qint64 piece = 7) : bytes_(bytes), piece_(piece) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return static_cast<qint64>(bytes_.size() - at_) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* out, qint64 most) override {
        const auto left = static_cast<qint64>(bytes_.size() - at_);
        if (left == 0) return -1;
        const qint64 n = std::min({most, piece_, left});
        std::memcpy(out, bytes_.data() + at_, static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    Bytes bytes_;
    std::size_t at_ = 0;
    qint64 piece_;
};

inline QByteArray qbytes(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

inline Bytes bytes_of(const QByteArray& array) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(array.constData()),
                 reinterpret_cast<const std::uint8_t*>(array.constData()) + array.size());
}

struct Decoded {
    TgaImage* image;
    explicit Decoded(const Bytes& bytes) : image(tga_decode_memory(bytes.data(), bytes.size())) {}
    ~Decoded() { tga_free(image); }
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
};

// The QImage format whose bytes are a decoded record's.
inline QImage::Format format_of_bits(int bits) {
    return bits == 8 ? QImage::Format_Grayscale8 : bits == 24 ? QImage::Format_RGB888 : QImage::Format_RGBA8888;
}

// `image` is the record's picture: its format, size and every pixel, the record's
// bottom row the image's last.
inline void expect_image_of_record(const QImage& image, const TgaImage* record) {
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->status, TGA_OK) << record->reason;
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), format_of_bits(record->bits_per_pixel));
    ASSERT_EQ(image.width(), record->width);
    ASSERT_EQ(image.height(), record->height);
    const std::size_t row_bytes = static_cast<std::size_t>(record->width) * (record->bits_per_pixel / 8);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* expected = record->pixels + static_cast<std::size_t>(record->height - 1 - y) * row_bytes;
        ASSERT_EQ(std::memcmp(image.constScanLine(y), expected, row_bytes), 0) << "row " << y << " from the top";
    }
}

// A file of `bytes` in a new scratch directory, by the given name.
inline std::string scratch_file(const std::string& name, const Bytes& bytes) {
    const std::string path = scratch_dir() + "/" + name;
    write_file(path, bytes);
    return path;
}

#endif
