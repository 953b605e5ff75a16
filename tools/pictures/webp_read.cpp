// WebP through libwebp: lossy and lossless, with or without alpha, decoded
// straight into the record's buffer, bottom row first (libwebp's flip). The
// features libwebp reads from the file's first chunks (WebPGetFeatures) give the
// sides and the form before anything the picture's size is allocated.

#include "readers.h"
#include "result.h"

#include <webp/decode.h>

#include <cstdint>

namespace {

// The file's features are read first and copied to the caller's facts; then the size is checked,
// the buffer allocated and libwebp pointed at it, so that decoding needs no second copy. Whatever
// goes wrong once the record exists is written into it by picture_refuse, with libwebp's status
// turned into both a code and a sentence.
constexpr const char* FORMAT = "WebP";

// libwebp's status in words.
const char* status_text(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "picture does not fit in memory";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "file holds what libwebp does not read (an animation?)";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "file ends early, before its pixels do";
        default: return "file is damaged: libwebp cannot read its bitstream";
    }
}

// A file cut short and a damaged one share TGA_ERR_READ here; only the text from status_text tells
// them apart.
int status_of(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return TGA_ERR_MEMORY;
        case VP8_STATUS_UNSUPPORTED_FEATURE: return TGA_ERR_TYPE;
        default: return TGA_ERR_READ;
    }
}

}  // namespace

// Returns null only when the record itself cannot be had; otherwise the record's status tells how
// it went.
TgaImage* webp_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::uint64_t most_bytes,
                      bool header_only) {
    TgaImage* image = picture_record();
    if (!image) return nullptr;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        picture_refuse(image, TGA_ERR_TYPE, FORMAT, "reader is not the version tgatool was built with");
        return image;
    }
    const VP8StatusCode read = WebPGetFeatures(bytes, size, &config.input);
    if (read != VP8_STATUS_OK) {
        picture_refuse(image, status_of(read), FORMAT, "%s", status_text(read));
        return image;
    }
    const WebPBitstreamFeatures& features = config.input;
    // Filled in before the refusals below, so an animation or an oversized picture still has its
    // facts reported.
    facts->known = true;
    facts->width = features.width;
    facts->height = features.height;
    facts->channels = features.has_alpha ? 4 : 3;
    facts->bits = 8;
    facts->lossless = features.format == 2;
    if (features.has_animation) {
        picture_refuse(image, TGA_ERR_TYPE, FORMAT, "file is an animation: tgatool reads still pictures");
        return image;
    }
    // The order matters: the size check fills the fields that picture_allocate multiplies, and
    // `header_only` stops between the two, with status TGA_OK and no pixels.
    if (picture_check_size(image, FORMAT, features.width, features.height, features.has_alpha ? 32 : 24, most_bytes) !=
            TGA_OK ||
        header_only || picture_allocate(image, FORMAT) != TGA_OK)
        return image;
    // Rows are packed without padding: 100 pixels of RGB take 300 bytes, which matches the size
    // picture_allocate asked for.
    const std::size_t stride = static_cast<std::size_t>(image->width) * (image->bits_per_pixel / 8);
    config.options.flip = 1;
    config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
    // Makes libwebp write into the record's buffer instead of allocating its own.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image->pixels;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * static_cast<std::size_t>(image->height);
    const VP8StatusCode decoded = WebPDecode(bytes, size, &config);
    // External memory is not freed by this call, so the pixels stay with the record.
    WebPFreeDecBuffer(&config.output);
    if (decoded != VP8_STATUS_OK) picture_refuse(image, status_of(decoded), FORMAT, "%s", status_text(decoded));
    return image;
}
