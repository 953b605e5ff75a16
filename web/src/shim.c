/* The codec's calls as the JavaScript side of the npm package makes them: the
 * library's own functions, the places of the records' fields (so that JavaScript
 * reads them where this compiler put them), and the two conversions between the
 * record's form and ImageData's (RGBA, rows top first), done here because a loop
 * over every pixel is faster in WebAssembly than in JavaScript. */

#include <texturen/tga.h>

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT(name) __attribute__((export_name(#name)))

/* The fields of TgaImage and TgaInfo, in the order web/src/records.js names them. */
static const int32_t image_layout[] = {
    (int32_t)offsetof(TgaImage, status),         (int32_t)offsetof(TgaImage, image_type),
    (int32_t)offsetof(TgaImage, bits_per_pixel), (int32_t)offsetof(TgaImage, width),
    (int32_t)offsetof(TgaImage, height),         (int32_t)offsetof(TgaImage, pixels),
    (int32_t)offsetof(TgaImage, reason),
};

static const int32_t info_layout[] = {
    (int32_t)offsetof(TgaInfo, file_size),
    (int32_t)offsetof(TgaInfo, id_length),
    (int32_t)offsetof(TgaInfo, colour_map_type),
    (int32_t)offsetof(TgaInfo, image_type),
    (int32_t)offsetof(TgaInfo, colour_map_first),
    (int32_t)offsetof(TgaInfo, colour_map_length),
    (int32_t)offsetof(TgaInfo, colour_map_entry_bits),
    (int32_t)offsetof(TgaInfo, x_origin),
    (int32_t)offsetof(TgaInfo, y_origin),
    (int32_t)offsetof(TgaInfo, width),
    (int32_t)offsetof(TgaInfo, height),
    (int32_t)offsetof(TgaInfo, bits_per_pixel),
    (int32_t)offsetof(TgaInfo, descriptor),
    (int32_t)offsetof(TgaInfo, id_bytes),
    (int32_t)offsetof(TgaInfo, id),
    (int32_t)offsetof(TgaInfo, has_footer),
    (int32_t)offsetof(TgaInfo, extension_offset),
    (int32_t)offsetof(TgaInfo, developer_offset),
    (int32_t)offsetof(TgaInfo, has_extension_area),
    (int32_t)offsetof(TgaInfo, extension_size),
    (int32_t)offsetof(TgaInfo, author),
    (int32_t)offsetof(TgaInfo, comments),
    (int32_t)offsetof(TgaInfo, date_time),
    (int32_t)offsetof(TgaInfo, job),
    (int32_t)offsetof(TgaInfo, job_time),
    (int32_t)offsetof(TgaInfo, software_id),
    (int32_t)offsetof(TgaInfo, software_version),
    (int32_t)offsetof(TgaInfo, software_letter),
    (int32_t)offsetof(TgaInfo, key_colour),
    (int32_t)offsetof(TgaInfo, aspect_numerator),
    (int32_t)offsetof(TgaInfo, aspect_denominator),
    (int32_t)offsetof(TgaInfo, gamma_numerator),
    (int32_t)offsetof(TgaInfo, gamma_denominator),
    (int32_t)offsetof(TgaInfo, colour_correction_offset),
    (int32_t)offsetof(TgaInfo, postage_stamp_offset),
    (int32_t)offsetof(TgaInfo, scan_line_offset),
    (int32_t)offsetof(TgaInfo, attributes_type),
    (int32_t)offsetof(TgaInfo, load_status),
    (int32_t)offsetof(TgaInfo, load_reason),
};

EXPORT(tw_image_layout) const int32_t* tw_image_layout(void) { return image_layout; }
EXPORT(tw_image_fields) int32_t tw_image_fields(void) {
    return (int32_t)(sizeof image_layout / sizeof image_layout[0]);
}
EXPORT(tw_info_layout) const int32_t* tw_info_layout(void) { return info_layout; }
EXPORT(tw_info_fields) int32_t tw_info_fields(void) { return (int32_t)(sizeof info_layout / sizeof info_layout[0]); }
EXPORT(tw_info_size) int32_t tw_info_size(void) { return (int32_t)sizeof(TgaInfo); }

EXPORT(tw_malloc) void* tw_malloc(size_t size) { return malloc(size); }
EXPORT(tw_free) void tw_free(void* pointer) { free(pointer); }

/* tga_decode_memory_with a limit on the result's pixel bytes (0: none), as a
 * double: JavaScript's numbers hold every size wasm32 can have. */
EXPORT(tw_decode) TgaImage* tw_decode(const void* data, size_t size, double max_pixel_bytes) {
    TgaDecodeOptions options;
    memset(&options, 0, sizeof options);
    options.max_pixel_bytes = (uint64_t)max_pixel_bytes;
    return tga_decode_memory_with(data, size, &options);
}
EXPORT(tw_image_free) void tw_image_free(TgaImage* image) { tga_free(image); }
EXPORT(tw_info) int tw_info(const void* data, size_t size, TgaInfo* info) { return tga_info_memory(data, size, info); }
EXPORT(tw_status_name) const char* tw_status_name(int status) { return tga_status_name(status); }
EXPORT(tw_status_text) const char* tw_status_text(int status) { return tga_status_text(status); }

/* The decoded record as ImageData holds a picture: R, G, B, A a pixel, rows top
 * first (or bottom first as in the record, without `top_first`); grey repeated
 * in R, G and B, an opaque alpha where the record has none. Null when the
 * buffer cannot be had. */
EXPORT(tw_rgba) uint8_t* tw_rgba(const TgaImage* image, int32_t top_first) {
    const size_t width = (size_t)image->width;
    const size_t height = (size_t)image->height;
    const size_t bytes = (size_t)image->bits_per_pixel / 8;
    uint8_t* rgba = malloc(width * height * 4 + 1);
    if (!rgba) return NULL;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* from = image->pixels + (top_first ? height - 1 - y : y) * width * bytes;
        uint8_t* to = rgba + y * width * 4;
        if (bytes == 4) {
            memcpy(to, from, width * 4);
        } else if (bytes == 3) {
            for (size_t x = 0; x < width; ++x, from += 3, to += 4) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
                to[3] = 255;
            }
        } else {
            for (size_t x = 0; x < width; ++x, ++from, to += 4) {
                to[0] = to[1] = to[2] = *from;
                to[3] = 255;
            }
        }
    }
    return rgba;
}

/* The options of tga_encode as bits of one number, as web/src/index.js packs them. */
enum { RUN_LENGTH = 1, TOP_FIRST = 2, COLOUR_MAP = 4, TGA2 = 8 };

/* tga_encode of a picture of `channels` bytes a pixel (1 grey, 3 RGB, 4 RGBA),
 * its rows bottom first or, with `top_first_input`, top first as in ImageData
 * (then turned in place first, since the record is bottom first: `pixels` is
 * the copy JavaScript put in the module's memory for this call). The file's
 * bytes are left at *bytes (malloc'd) and *size. Returns tga_encode's status. */
EXPORT(tw_encode)
int tw_encode(int32_t width, int32_t height, int32_t channels, int32_t top_first_input, uint8_t* pixels, int32_t flags,
              const char* id, uint8_t** bytes, size_t* size) {
    *bytes = NULL;
    *size = 0;
    if (width < 0 || height < 0 || width > INT16_MAX || height > INT16_MAX) return TGA_ERR_TYPE;
    if (channels != 1 && channels != 3 && channels != 4) return TGA_ERR_TYPE;
    TgaImage image;
    memset(&image, 0, sizeof image);
    image.status = TGA_OK;
    image.image_type = channels == 1 ? 3 : 2;
    image.bits_per_pixel = (uint8_t)(channels * 8);
    image.width = (int16_t)width;
    image.height = (int16_t)height;
    image.pixels = pixels;
    if (top_first_input) tga_flip_rows(&image);
    TgaWriteOptions options;
    memset(&options, 0, sizeof options);
    options.run_length = (flags & RUN_LENGTH) != 0;
    options.top_first = (flags & TOP_FIRST) != 0;
    options.colour_map = (flags & COLOUR_MAP) != 0;
    options.tga2 = (flags & TGA2) != 0;
    options.id = id;
    return tga_encode(&image, &options, bytes, size);
}
