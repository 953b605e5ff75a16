// A build without the picture readers (-DTEXTUREN_PICTURES=OFF): no format is
// read here, so tgatool names a PNG, JPEG or WebP picture as it names a GIF.

#include "pictures.h"
#include "result.h"

bool picture_format_named(const char* /*name*/, PictureFormat* /*format*/) { return false; }

TgaImage* picture_decode(PictureFormat format, const std::uint8_t* /*bytes*/, std::size_t /*size*/, PictureFacts* facts,
                         std::int64_t /*most_pixels*/) {
    if (facts) *facts = PictureFacts{};
    TgaImage* image = picture_record();
    if (image)
        picture_refuse(image, TGA_ERR_TYPE, picture_format_name(format), "reader is not in this build of tgatool");
    return image;
}
