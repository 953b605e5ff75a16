// The formats' names, as picture_signature_format gives them.

#include "pictures.h"

const char* picture_format_name(PictureFormat format) {
    switch (format) {
        case PictureFormat::png: return "PNG";
        case PictureFormat::jpeg: return "JPEG";
        case PictureFormat::webp: return "WebP";
    }
    return "";
}
