// tgatool grey: any picture as an 8-bit grey-scale file.

#include "batch.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <cstdint>

namespace {

// A grey-scale file with alpha decodes to R = G = B = grey, then alpha. Its grey
// bytes are taken as they are: weighed, (0.30 + 0.59) + 0.11 of a grey comes to a
// hair below it for many values, and truncation would darken them by one.
void keep_grey(TgaImage* image) {
    const std::int64_t count = static_cast<std::int64_t>(image->width) * image->height;
    for (std::int64_t i = 0; i < count; ++i) image->pixels[i] = image->pixels[4 * i];
    image->image_type = 3;
    image->bits_per_pixel = 8;
}

// The decoder gives 8, 24 or 32 bits; tga_to_grey weighs the colour ones and
// leaves 8-bit grey-scale as it is.
void make_grey(TgaImage* image, std::uint8_t declared_type) {
    if ((declared_type == 3 || declared_type == 11) && image->bits_per_pixel == 32) {
        keep_grey(image);
    } else {
        tga_to_grey(image);
    }
}

// grey IN OUT for one file.
int grey_file(const char* in, const char* out) { return rewrite_picture(in, out, make_grey); }

int run(const Arguments& arguments) { return run_one_or_batch(arguments, "turned grey", grey_file); }

}  // namespace

extern const Command GREY_COMMAND = {
    "grey",
    "",
    "IN OUT",
    "writes IN as an 8-bit grey-scale file OUT",
    "Reads IN (any TGA file: run-length encoded, colour-mapped, true-colour or grey-scale" TGATOOL_PICTURES_TOO
    "), weighs red, green and blue into one grey byte per pixel and writes it to OUT, uncompressed, bottom row "
    "first. Alpha is dropped; a grey-scale IN keeps its grey bytes.\n"
    "OUT named *.png is written as PNG. A write that fails leaves no new OUT behind, and an OUT that was there, IN "
    "itself among them, as it was.\n",
    nullptr,
    "Exit status: 0 when OUT was written, 1 when IN was refused or the write failed, 2 a usage error.\n",
    TAKES_BATCH | TAKES_STREAMS | WRITES_LAST_FILE | READS_PICTURES,
    nullptr,
    0,
    run,
};
