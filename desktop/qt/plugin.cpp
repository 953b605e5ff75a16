// The plugin Qt loads from its imageformats folder: the keys "tga" and
// "texturen" (texturen.json), the second for a program that wants this reader
// whatever else claims "tga".

#include "handler.h"

#include <QImageIOPlugin>

namespace {

bool is_our_format(const QByteArray& format) { return format == "tga" || format == "texturen"; }

}  // namespace

class TgaPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "texturen.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
        if (is_our_format(format)) return CanRead | CanWrite;
        if (!format.isEmpty() || !device || !device->isOpen()) return {};
        Capabilities capabilities;
        if (device->isReadable() && TgaHandler::canRead(device)) capabilities |= CanRead;
        if (device->isWritable()) capabilities |= CanWrite;
        return capabilities;
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
        auto* handler = new TgaHandler;
        handler->setDevice(device);
        handler->setFormat(is_our_format(format) ? format : QByteArray("tga"));
        return handler;
    }
};

#include "plugin.moc"
