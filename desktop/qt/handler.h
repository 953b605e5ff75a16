// The Qt image handler: one picture read from or written to a device, through
// the module. QImageReader and QImageWriter make one for each picture.

#ifndef TEXTUREN_DESKTOP_QT_HANDLER_H
#define TEXTUREN_DESKTOP_QT_HANDLER_H

#include "picture.h"

#include <QImageIOHandler>
#include <QSize>
#include <QString>
#include <QVariant>

class TgaHandler : public QImageIOHandler {
public:
    // Whether the device's next bytes begin a TGA file, by the header alone
    // (content.h); peeks, so nothing is consumed.
    static bool canRead(QIODevice* device);

    bool canRead() const override;
    // Reads the device to its end (a pipe or a process too) and decodes the
    // bytes; refuses a picture over Qt's allocation limit before decoding it.
    bool read(QImage* image) override;
    bool write(const QImage& image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

private:
    StoredAs stored_as_ = StoredAs::picture_format;
    bool run_length_ = false;
    QString description_;
    QSize size_read_;  // what Size answers once the device's bytes are gone
};

#endif
