// The record and QImage, without a turn of the rows (see picture.h).

#include "picture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Exclusive-or makes the call its own undo: made twice on the same bytes, it leaves them as they
// were. An array too short to reach the descriptor is left alone. data() detaches the array, so
// other copies sharing its bytes keep theirs.
void invert_row_order(QByteArray& file) {
    if (file.size() <= TGA_DESCRIPTOR_OFFSET) return;
    char* descriptor = file.data() + TGA_DESCRIPTOR_OFFSET;
    *descriptor = static_cast<char>(*descriptor ^ TGA_DESCRIPTOR_TOP_FIRST);
}

void release_pixels(void* pixels) { std::free(pixels); }

QImage::Format format_of_bits(int bits) {
    switch (bits) {
        case 8: return QImage::Format_Grayscale8;
        case 24: return QImage::Format_RGB888;
        default: return QImage::Format_RGBA8888;
    }
}

// Grayscale16 exists only from Qt 5.13 on, hence the version guard. Such a picture counts as grey
// but is narrowed to 8 bits by packed_record.
bool is_grey(QImage::Format format) {
#if QT_VERSION >= QT_VERSION_CHECK(5, 13, 0)
    if (format == QImage::Format_Grayscale16) return true;
#endif
    return format == QImage::Format_Grayscale8;
}

// `image` in the format whose bytes are the record's, rows packed, in a buffer
// from malloc (tga_to_grey may reallocate it).
bool packed_record(const QImage& image, QImage::Format format, int bits, TgaImage* record) {
    const QImage converted = image.format() == format ? image : image.convertToFormat(format);
    if (converted.isNull()) return false;
    // QImage pads its scan lines to 4 bytes, while the record's rows have no gap: at 24 bits a row
    // of 5 pixels takes 15 bytes here and 16 in the QImage. So the rows are copied one by one.
    const std::size_t row_bytes = static_cast<std::size_t>(converted.width()) * static_cast<std::size_t>(bits / 8);
    const auto height = static_cast<std::size_t>(converted.height());
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(row_bytes * height));
    if (!pixels) return false;
    for (std::size_t row = 0; row < height; ++row)
        std::memcpy(pixels + row * row_bytes, converted.constScanLine(static_cast<int>(row)), row_bytes);
    record->status = TGA_OK;
    record->image_type = bits == 8 ? 3 : 2;
    record->bits_per_pixel = static_cast<std::uint8_t>(bits);
    // The narrowing to 16 bits loses nothing, because encode_top_first has already refused sides
    // above 32767.
    record->width = static_cast<std::int16_t>(converted.width());
    record->height = static_cast<std::int16_t>(converted.height());
    record->pixels = pixels;
    return true;
}

}  // namespace

TgaImage* decode_top_first(QByteArray& bytes) {
    invert_row_order(bytes);
    TgaImage* record = tga_decode_memory(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    invert_row_order(bytes);
    return record;
}

QImage image_of_record(TgaImage* record) {
    const int bytes_per_pixel = record->bits_per_pixel / 8;
    QImage image;
    if (record->pixels && record->width > 0 && record->height > 0) {
        // The row's bytes in the type of Qt's strides (int in Qt 5, qsizetype in 6).
        using Stride = decltype(image.bytesPerLine());
        // The stride must be given, as QImage would otherwise take rows to be padded to 4 bytes
        // and shear a picture whose packed rows are not.
        const Stride stride = static_cast<Stride>(record->width) * bytes_per_pixel;
        image = QImage(record->pixels, record->width, record->height, stride, format_of_bits(record->bits_per_pixel),
                       release_pixels, record->pixels);
    }
    // The image owns the pixels from here, unless it could not be made.
    if (image.isNull()) std::free(record->pixels);
    // Cleared before tga_free, which would otherwise free pixels that the image now owns or that
    // were freed just above.
    record->pixels = nullptr;
    tga_free(record);
    return image;
}

int encode_top_first(const QImage& image, StoredAs form, const TgaWriteOptions& options, QByteArray* file) {
    if (image.isNull() || image.width() > INT16_MAX || image.height() > INT16_MAX) return TGA_ERR_TYPE;
    const bool grey = form == StoredAs::grey || (form == StoredAs::picture_format && is_grey(image.format()));
    // Grey wins over alpha: asked for as grey, a picture with an alpha channel is stored without
    // it.
    const bool alpha = !grey && image.hasAlphaChannel();
    QImage::Format format = QImage::Format_RGB888;
    int bits = 24;
    if (alpha) {
        format = QImage::Format_RGBA8888;
        bits = 32;
    } else if (grey && is_grey(image.format())) {
        format = QImage::Format_Grayscale8;
        bits = 8;
    }
    TgaImage record{};
    if (!packed_record(image, format, bits, &record)) return TGA_ERR_MEMORY;
    // A colour picture asked for as grey was packed as R, G, B and is reduced here; one that was
    // grey already went in at 8 bits and skips this.
    if (grey && bits == 24) tga_to_grey(&record);
    TgaWriteOptions asked = options;
    asked.colour_map = form == StoredAs::colour_mapped;
    asked.top_first = false;  // the rows are top first already: the bit is inverted below
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    const int status = tga_encode(&record, &asked, &bytes, &size);
    std::free(record.pixels);
    // Qt 5's byte arrays hold at most 2 GiB.
    using ArraySize = decltype(file->size());
    if (status == TGA_OK && size > static_cast<std::size_t>(std::numeric_limits<ArraySize>::max())) {
        std::free(bytes);
        return TGA_ERR_MEMORY;
    }
    if (status == TGA_OK) {
        *file = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<ArraySize>(size));
        // The writer marked the rows as bottom first; inverting the bit makes the header state the
        // order they really have.
        invert_row_order(*file);
    }
    std::free(bytes);
    return status;
}
