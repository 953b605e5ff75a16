// Which reader reads which format.

#include "pictures.h"

#include "readers.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

// Turns a format's name into its enum value by exact comparison with picture_format_name, and
// passes a picture's bytes to that format's reader with facts that are never null and already
// reset.
bool picture_format_named(const char* name, PictureFormat* format) {
    const std::initializer_list<PictureFormat> formats = {PictureFormat::png, PictureFormat::jpeg, PictureFormat::webp};
    const auto* const named = std::find_if(formats.begin(), formats.end(), [name](PictureFormat each) {
        return std::strcmp(name, picture_format_name(each)) == 0;
    });
    // An unknown or differently cased name, such as "png", leaves *format untouched.
    if (named == formats.end()) return false;
    *format = *named;
    return true;
}

TgaImage* picture_decode(PictureFormat format, const std::uint8_t* bytes, std::size_t size, PictureFacts* facts,
                         std::int64_t most_pixels) {
    PictureFacts ignored{};
    PictureFacts* into = facts ? facts : &ignored;
    *into = PictureFacts{};
    // Zero is no valid orientation, and the PNG reader sets none; a file refused before its header
    // is read also keeps this 1, with known false.
    into->orientation = 1;
    switch (format) {
        case PictureFormat::png: return png_decode(bytes, size, into, most_pixels);
        case PictureFormat::jpeg: return jpeg_decode(bytes, size, into, most_pixels);
        case PictureFormat::webp: return webp_decode(bytes, size, into, most_pixels);
    }
    // Reached only by a value outside the enumerators; callers see the same null as when no record
    // could be allocated.
    return nullptr;
}
