// A build without the picture readers (-DTEXTUREN_PICTURES=OFF): no format is
// read here, so tgatool names a PNG, JPEG or WebP picture as it names a GIF.

#include "pictures.h"
#include "result.h"

bool picture_format_named(const char* /*name*/, PictureFormat* /*format*/) { return false; }

namespace {

TgaImage* not_read(PictureFormat format, PictureFacts* facts) {
    if (facts) *facts = PictureFacts{};
    TgaImage* image = picture_record();
    if (image)
        picture_refuse(image, TGA_ERR_TYPE, picture_format_name(format), "reader is not in this build of tgatool");
    return image;
}

}  // namespace

TgaImage* picture_decode(PictureFormat format, const std::uint8_t* /*bytes*/, std::size_t /*size*/, PictureFacts* facts,
                         std::uint64_t /*most_bytes*/) {
    return not_read(format, facts);
}

TgaImage* picture_describe(PictureFormat format, const std::uint8_t* /*bytes*/, std::size_t /*size*/,
                           PictureFacts* facts, std::uint64_t /*most_bytes*/) {
    return not_read(format, facts);
}
