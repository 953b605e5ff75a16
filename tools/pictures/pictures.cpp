// Which reader reads which format.

#include "pictures.h"

#include "readers.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

// Looks a format up by its name, and hands a picture's bytes to the reader for its format;
// decoding and describing share that one dispatch and differ in the header_only flag they pass.
bool picture_format_named(const char* name, PictureFormat* format) {
    const std::initializer_list<PictureFormat> formats = {PictureFormat::png, PictureFormat::jpeg, PictureFormat::webp};
    const auto* const named = std::find_if(formats.begin(), formats.end(), [name](PictureFormat each) {
        // The match is exact, case included: "PNG" is found, "png" is not.
        return std::strcmp(name, picture_format_name(each)) == 0;
    });
    // An unknown name leaves *format as the caller had it.
    if (named == formats.end()) return false;
    *format = *named;
    return true;
}

namespace {

TgaImage* read_picture(PictureFormat format, const std::uint8_t* bytes, std::size_t size, PictureFacts* facts,
                       std::uint64_t most_bytes, bool header_only) {
    // The PNG and JPEG readers write through their facts pointer without a null test, so a caller
    // who passes null gets this local one, which outlives the reader's call.
    PictureFacts ignored{};
    PictureFacts* into = facts ? facts : &ignored;
    *into = PictureFacts{};
    // The cleared record holds 0, outside 1 to 8; the PNG reader does not set this field, nor does
    // a JPEG refused before its header is read.
    into->orientation = 1;
    switch (format) {
        case PictureFormat::png: return png_decode(bytes, size, into, most_bytes, header_only);
        case PictureFormat::jpeg: return jpeg_decode(bytes, size, into, most_bytes, header_only);
        case PictureFormat::webp: return webp_decode(bytes, size, into, most_bytes, header_only);
    }
    return nullptr;
}

}  // namespace

TgaImage* picture_decode(PictureFormat format, const std::uint8_t* bytes, std::size_t size, PictureFacts* facts,
                         std::uint64_t most_bytes) {
    return read_picture(format, bytes, size, facts, most_bytes, false);
}

TgaImage* picture_describe(PictureFormat format, const std::uint8_t* bytes, std::size_t size, PictureFacts* facts,
                           std::uint64_t most_bytes) {
    // With true, the PNG and JPEG readers return after their size checks, before picture_allocate.
    return read_picture(format, bytes, size, facts, most_bytes, true);
}
