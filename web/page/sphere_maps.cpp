// The page's sphere maps: the viewer's default texture and tgatool reflect's
// maps of a dropped picture, from the sphere-map code itself (tools/spheremap),
// built for wasm32 beside the package's codec (web/CMakeLists.txt).

#include "panorama_environment.h"
#include "photo_environment.h"
#include "sample_picture.h"
#include "shrink.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <cstdint>
#include <cstdlib>

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

EXPORT(tp_malloc) void* tp_malloc(std::size_t size) { return std::malloc(size); }
EXPORT(tp_free) void tp_free(void* pointer) { std::free(pointer); }

// The default texture's side and its pixels, as `tgatool sample` writes them:
// R, G, B, rows bottom first (malloc'd; null when they cannot be had).
EXPORT(tp_sample_size) int tp_sample_size() { return SAMPLE_PICTURE_SIZE; }
EXPORT(tp_sample_picture) std::uint8_t* tp_sample_picture() { return make_sample_picture(SAMPLE_PICTURE_SIZE); }

namespace {

// The record tga_decode would have given for these pixels, which the page
// decoded through the package (or the browser) and hands over here.
TgaImage decoded_record(std::uint8_t* pixels, int width, int height, int bits) {
    TgaImage image{};
    image.status = TGA_OK;
    image.image_type = bits == 8 ? 3 : 2;
    image.bits_per_pixel = static_cast<std::uint8_t>(bits);
    image.width = static_cast<std::int16_t>(width);
    image.height = static_cast<std::int16_t>(height);
    image.pixels = pixels;
    return image;
}

}  // namespace

// A decoded picture laid on as it is, as tgatool show --as-is lays it on: a
// 32-bit one over white, at most AS_IS_SIDE pixels on its longer side. Its
// pixels (of `bits` / 8 bytes, or 3 for 32) are malloc'd; `side` receives the
// width and the height. Null when the memory cannot be had.
EXPORT(tp_as_is)
std::uint8_t* tp_as_is(std::uint8_t* pixels, int width, int height, int bits, int* side) {
    TgaImage image = decoded_record(pixels, width, height, bits);
    if (bits == 32) lay_over_white(&image);
    return shrink_to_fit(image, AS_IS_SIDE, &side[0], &side[1]);
}

// tgatool reflect's map side, and its map of a decoded picture (`bits` 8, 24 or
// 32, rows bottom first, as tga_decode gives it): the photo behind the camera,
// or with `panorama` the panorama all round. R, G, B rows bottom first,
// malloc'd; null when the picture is empty or the memory cannot be had.
EXPORT(tp_reflect_size) int tp_reflect_size() { return REFLECT_MAP_SIZE; }
EXPORT(tp_reflect)
std::uint8_t* tp_reflect(std::uint8_t* pixels, int width, int height, int bits, int panorama) {
    TgaImage image = decoded_record(pixels, width, height, bits);
    return panorama ? reflect_panorama(image, REFLECT_MAP_SIZE) : reflect_photo(image, REFLECT_MAP_SIZE);
}
