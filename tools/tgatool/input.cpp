// Every command's input decoded.

#include "input.h"

#include "file_bytes.h"
#include "memory_limit.h"
#include "picture_signature.h"
#include "pictures.h"
#include "tgatool.h"

#include <cstdint>

namespace {

// A PNG, JPEG or WebP picture, through its own library.
TgaImage* read_picture_or_report(const char* path, PictureFormat format, const FileBytes& bytes,
                                 std::uint8_t* declared_type) {
    PictureFacts facts{};
    TgaImage* image = picture_decode(format, bytes.data(), bytes.size(), &facts, max_memory());
    if (!image) {
        report(path, tga_status_text(TGA_ERR_MEMORY));
        return nullptr;
    }
    if (image->status != TGA_OK) {
        report(path, refusal_reason(*image));
        tga_free(image);
        return nullptr;
    }
    // grey keeps a grey picture's grey as it keeps a grey-scale TGA file's.
    if (declared_type) *declared_type = facts.channels <= 2 ? 3 : 2;
    return image;
}

}  // namespace

TgaImage* decode_or_report(const char* path, std::uint8_t* declared_type, TgaInfo* said) {
    // Read once, so that a pipe gives what a file of its bytes gives: the decoder,
    // the other formats' signatures and the declared type all look at these bytes.
    const FileBytes bytes(path);
    // A picture is read by what it is, whatever its name; no TGA header begins
    // with these formats' signatures (read as TGA, each declares an image type
    // that does not exist).
    PictureFormat picture{};
    const char* signature = bytes.readable() ? picture_signature_format(bytes.data(), bytes.size()) : nullptr;
    if (said) *said = TgaInfo{};
    if (signature && picture_format_named(signature, &picture))
        return read_picture_or_report(path, picture, bytes, declared_type);
    const TgaDecodeOptions options = decode_options();
    TgaImage* image = bytes.readable() ? tga_decode_memory_with(bytes.data(), bytes.size(), &options)
                                       : tga_decode_with(path, &options);
    if (!image) {
        report(path, tga_status_text(TGA_ERR_MEMORY));
        return nullptr;
    }
    if (image->status != TGA_OK) {
        // Read as TGA, a PNG is some header of a nonsense type: its signature says more.
        if (signature) {
            say(not_tga_sentence(path, signature));
        } else {
            report(path, refusal_reason(*image));
        }
        tga_free(image);
        return nullptr;
    }
    if (declared_type) *declared_type = bytes.size() > 2 ? bytes.data()[2] : 0;  // header byte 2
    if (said && (bytes.readable() ? tga_info_memory(bytes.data(), bytes.size(), said) : tga_info(path, said)) != TGA_OK)
        *said = TgaInfo{};
    return image;
}
