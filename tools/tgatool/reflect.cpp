// tgatool reflect: a photo or a panorama made into the sphere map that shows it
// in the teapot's metal. The environments are photo_environment.cpp and
// panorama_environment.cpp; sphere_map.cpp works out what each texel reflects.

#include "input.h"
#include "panorama_environment.h"
#include "photo_environment.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <cstdint>
#include <iterator>

// Turns one decoded picture into a square sphere map and writes it as a 24-bit image. The command
// table at the end gives the rest of the tool its way in: it carries the option list and run,
// which decodes IN, picks one of two projections, frees the picture and passes the map on for
// writing. Declared ahead because run names the command while the command's definition names run.
extern const Command REFLECT_COMMAND;

namespace {

// These ids tie each entry of OPTIONS to its lookup in run.
enum ReflectOption { PANORAMA, SIZE };

const Option OPTIONS[] = {
    flag_option(PANORAMA, "--panorama", 0,
                "IN is an equirectangular panorama (360 x 180 degrees, twice as wide as high, as panorama cameras "
                "give): the teapot reflects it all round, its middle behind the camera, its top row overhead"),
    number_option(SIZE, "--size", 0, "N", 64, 2048, REFLECT_MAP_SIZE, true, "a power of two",
                  "the map's width and height, a power of two from {least} to {most} (default {default}, as the "
                  "default texture: on the viewer's window larger maps show no more, as OpenGL's mipmaps blur the "
                  "rim's crowded texels alike, and they slow the viewer's start)"),
};

// Files come in the order of the usage text, IN then OUT. Each refusal returns EXIT_REFUSED before
// OUT is touched.
int run(const Arguments& arguments) {
    const bool panorama = last_given(arguments, PANORAMA) != nullptr;
    const int size = static_cast<int>(number_given(REFLECT_COMMAND, arguments, SIZE));
    const char* in = arguments.files[0];
    TgaImage* image = decode_or_report(in);
    if (!image) return EXIT_REFUSED;
    // A picture can decode and still have a zero side, so this is checked before a projection
    // reads pixels; the image is already held and must be freed here.
    if (image->width == 0 || image->height == 0) {
        report(in, "the picture holds no pixels, so there is nothing to reflect");
        tga_free(image);
        return EXIT_REFUSED;
    }
    std::uint8_t* map = panorama ? reflect_panorama(*image, size) : reflect_photo(*image, size);
    // The map is a separate buffer, so the picture can go before the result is tested, and one
    // call serves success and failure.
    tga_free(image);
    if (!map) {
        report(in, tga_status_text(TGA_ERR_MEMORY));
        return EXIT_REFUSED;
    }
    // The declared largest size, 2048, fits the 16-bit casts, whose limit is 32767. The map is not
    // freed here after this call.
    return write_pixels(arguments.files[1], static_cast<std::int16_t>(size), static_cast<std::int16_t>(size), 24, map);
}

}  // namespace

// The initializers go by position, so their order matters. The option count is taken from the
// array and follows it when an entry is added.
extern const Command REFLECT_COMMAND = {
    "reflect",
    "[--panorama] [--size N]",
    "IN OUT",
    "writes a photo or a panorama IN as the sphere map OUT that shows it reflected",
    "Reads IN (any TGA file" TGATOOL_PICTURES_TOO
    ") and writes OUT, an N x N 24-bit sphere map made for the viewer's scene, in which the teapot's polished body "
    "shows IN as a mirror would: 'tgatool reflect photo.tga textur.tga'. Laid on as it is, a picture shows upside "
    "down, reversed and only as a ring.\n"
    "\n"
    "Without --panorama, IN is a photo standing behind the camera, facing the teapot: the body's front shows all of "
    "it, upright, reading left to right, at its own aspect ratio; the rest of the metal shows a quiet surround of "
    "the photo's edge colours, a shade darker. The body's front folds at about the camera's height: below the fold "
    "it shows the same texels again, so the photo shows there a second time, upside down, as in a lake. The map's "
    "rim falls on a thin band across the lower front, which shows the surround's colour.\n",
    "Every texel is the mean of 3 x 3 views across it, so edges stay clean. Alpha is dropped. OUT named *.png is "
    "written as PNG ('tgatool reflect photo.tga preview.png' for a look at the map). A write that fails leaves no "
    "new OUT behind, and an OUT that was there, IN itself among them, as it was.\n",
    "Exit status: 0 when OUT was written, 1 when IN was refused or the write failed, 2 a usage error.\n",
    TAKES_STREAMS | WRITES_LAST_FILE | READS_PICTURES,
    OPTIONS,
    std::size(OPTIONS),
    run,
};
