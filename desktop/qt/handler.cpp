// Reading, writing and the options of one picture (handler.h).

#include "handler.h"

#include "content.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QLoggingCategory>
#include <QStringList>

#include <cstdint>
#include <limits>

namespace {

// A refusal's reason, for whoever turns the category on
// (QT_LOGGING_RULES="texturen.tga.info=true"): QImageReader has no way to take it.
Q_LOGGING_CATEGORY(tga_log, "texturen.tga", QtWarningMsg)

constexpr int COMPRESSED_FROM = 1;  // QImageWriter's compression at which the writer run-length encodes

const char* const SUBTYPE_TRUE_COLOUR = "true-colour";
const char* const SUBTYPE_COLOUR_MAPPED = "colour-mapped";
const char* const SUBTYPE_GREY = "grey";

// A regular file is there whole; a pipe or a process gives what has come so far,
// and the rest is waited for as long as the device says more may come (atEnd
// cannot say so: a process that has not yet written is at its end).
QByteArray read_to_end(QIODevice* device) {
    QByteArray bytes = device->readAll();
    if (!device->isSequential()) return bytes;
    while (device->waitForReadyRead(-1)) bytes += device->readAll();
    return bytes + device->readAll();
}

// The first `size` bytes the device has not given yet, or as many as it holds: a
// sequential device may hand on only part of them a peek, so peeking goes on
// while it gives more.
QByteArray peek_up_to(QIODevice* device, qint64 size) {
    QByteArray head = device->peek(size);
    while (head.size() < size) {
        QByteArray more = device->peek(size);
        if (more.size() <= head.size()) break;
        head = more;
    }
    return head;
}

// What the file's header and ID field say, from the bytes the device has not
// given yet; false when they do not hold a whole header.
bool peek_info(QIODevice* device, TgaInfo* info) {
    if (!device) return false;
    const QByteArray head = peek_up_to(device, TGA_HEADER_SIZE + TGA_ID_MAX_BYTES);
    return tga_info_memory(head.constData(), static_cast<std::size_t>(head.size()), info) == TGA_OK;
}

// The byte count Qt refuses to give a picture: QImageReader's allocation limit in
// Qt 6 (0: none); in Qt 5 what a QImage can hold, 2 GiB.
qint64 allocation_limit() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const int megabytes = QImageReader::allocationLimit();
    return megabytes > 0 ? qint64(megabytes) << 20 : std::numeric_limits<qint64>::max();
#else
    return std::numeric_limits<int>::max();
#endif
}

// The result's size by the decoder's own rule (tga_decode_form). From a device's
// first bytes alone, whose footer is not there yet, an alpha the file's pixels
// carry counts, which can only make the picture seem larger than it comes out.
bool within_allocation_limit(const TgaInfo& info) {
    TgaForm form;
    tga_decode_form(&info, &form);
    const qint64 bytes = qint64(info.width) * info.height * (form.bits_per_pixel / 8);
    return bytes <= allocation_limit();
}

// QImageWriter hands its texts as "Key: text" pairs between blank lines
// (setText), or a text of its own (setDescription); the ID field takes the
// "Description", or a text that is no pair.
QString id_text(const QString& description) {
    const QString key = QStringLiteral("Description: ");
    for (const QString& pair : description.split(QStringLiteral("\n\n"))) {
        if (pair.startsWith(key)) return pair.mid(key.size());
    }
    return description.contains(QStringLiteral(": ")) ? QString() : description;
}

// At most the field's 255 bytes, cut before a character rather than inside one.
QByteArray id_bytes(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= TGA_ID_MAX_BYTES) return bytes;
    int end = TGA_ID_MAX_BYTES;
    while (end > 0 && (static_cast<std::uint8_t>(bytes[end]) & 0xc0) == 0x80) --end;
    return bytes.left(end);
}

// A file on disk read from its start, as QImageReader opens a file by name: the
// module streams it, which costs less than its bytes read into memory first. (A
// file of Qt's resources has a name but no descriptor: its bytes are read.)
QString file_name_to_stream(QIODevice* device) {
    const auto* file = qobject_cast<QFileDevice*>(device);
    if (!file || file->isSequential() || file->pos() != 0 || file->handle() < 0 || file->fileName().isEmpty()) {
        return {};
    }
    return QFileInfo(file->fileName()).isFile() ? file->fileName() : QString();
}

// The record of the device's picture, rows top first; null when there is none
// or Qt's allocation limit refuses it.
TgaImage* decode_device(QIODevice* device) {
    const QString name = file_name_to_stream(device);
    TgaInfo info;
    if (!name.isEmpty()) {
        const QByteArray path = QFile::encodeName(name);
        if (tga_info(path.constData(), &info) != TGA_OK || !within_allocation_limit(info)) return nullptr;
        TgaImage* record = tga_decode(path.constData());
        device->seek(device->size());  // the device's bytes are used up, as if read
        tga_flip_rows(record);
        return record;
    }
    QByteArray bytes = read_to_end(device);
    if (tga_info_memory(bytes.constData(), static_cast<std::size_t>(bytes.size()), &info) != TGA_OK ||
        !within_allocation_limit(info)) {
        return nullptr;
    }
    return decode_top_first(bytes);
}

}  // namespace

bool TgaHandler::canRead(QIODevice* device) {
    if (!device) return false;
    const QByteArray head = peek_up_to(device, TGA_CONTENT_BYTES);
    return begins_tga(reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size()));
}

bool TgaHandler::canRead() const { return canRead(device()); }

bool TgaHandler::read(QImage* image) {
    if (!device() || !image) return false;
    TgaImage* record = decode_device(device());
    if (!record) {
        qCInfo(tga_log, "no TGA picture, or one over Qt's allocation limit");
        return false;
    }
    if (record->status != TGA_OK) {
        qCInfo(tga_log, "%s", record->reason);
        tga_free(record);
        return false;
    }
    QImage decoded = image_of_record(record);
    if (decoded.isNull()) return false;
    size_read_ = decoded.size();
    *image = decoded;
    return true;
}

bool TgaHandler::write(const QImage& image) {
    if (!device()) return false;
    QString text = id_text(description_);
    if (text.isEmpty()) text = image.text(QStringLiteral("Description"));
    const QByteArray id = id_bytes(text);
    TgaWriteOptions options{};
    options.run_length = run_length_;
    options.id = id.isEmpty() ? nullptr : id.constData();
    options.tga2 = true;  // the footer marks the file as TGA 2.0, the extension area says whether alpha counts
    QByteArray file;
    const int status = encode_top_first(image, stored_as_, options, &file);
    if (status != TGA_OK) {
        qCInfo(tga_log, "not written: %s", tga_status_text(status));
        return false;
    }
    return device()->write(file) == file.size();
}

QVariant TgaHandler::option(ImageOption option) const {
    if (option == SupportedSubTypes) {
        return QVariant::fromValue(QList<QByteArray>{SUBTYPE_TRUE_COLOUR, SUBTYPE_COLOUR_MAPPED, SUBTYPE_GREY});
    }
    if (option == CompressionRatio) return run_length_ ? COMPRESSED_FROM : 0;
    TgaInfo info;
    const bool peeked = peek_info(device(), &info);
    if (option == Size) {
        if (peeked && info.width <= INT16_MAX && info.height <= INT16_MAX) return QSize(info.width, info.height);
        return size_read_.isValid() ? QVariant(size_read_) : QVariant();
    }
    if (option == Description && peeked && info.id[0] != '\0') {
        return QStringLiteral("Description: ") + QString::fromUtf8(info.id).simplified();
    }
    return {};
}

void TgaHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == CompressionRatio) run_length_ = value.toInt() >= COMPRESSED_FROM;
    if (option == Description) description_ = value.toString();
    if (option == SubType) {
        const QByteArray subtype = value.toByteArray();
        if (subtype == SUBTYPE_TRUE_COLOUR) stored_as_ = StoredAs::true_colour;
        if (subtype == SUBTYPE_COLOUR_MAPPED) stored_as_ = StoredAs::colour_mapped;
        if (subtype == SUBTYPE_GREY) stored_as_ = StoredAs::grey;
    }
}

bool TgaHandler::supportsOption(ImageOption option) const {
    return option == Size || option == Description || option == CompressionRatio || option == SubType ||
           option == SupportedSubTypes;
}
