// tgatool sample: the viewer's default picture.

#include "sample_picture.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <cstdint>

namespace {

// Makes a square picture in memory, with no input file, and hands it to write_pixels as 24-bit
// pixels. A null buffer is reported as a memory failure under OUT's name, before anything is
// written; otherwise the write's result becomes the exit status.
int run(const Arguments& arguments) {
    const char* out = arguments.files[0];
    std::uint8_t* pixels = make_sample_picture(SAMPLE_PICTURE_SIZE);
    if (!pixels) {
        report(out, tga_status_text(TGA_ERR_MEMORY));
        return EXIT_REFUSED;
    }
    return write_pixels(out, SAMPLE_PICTURE_SIZE, SAMPLE_PICTURE_SIZE, 24, pixels);
}

}  // namespace

extern const Command SAMPLE_COMMAND = {
    "sample",
    "",
    "OUT",
    "writes the default environment picture to OUT",
    "Writes the picture the viewer shows by default, a 512 x 512, 24-bit sky over a chequered plain, to OUT.\n",
    nullptr,
    "Exit status: 0 when OUT was written, 1 when the write failed, 2 a usage error.\n",
    TAKES_STREAMS | WRITES_LAST_FILE,
    nullptr,
    0,
    run,
};
