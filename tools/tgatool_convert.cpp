// tgatool convert: any TGA file written again in the form the options ask for.

#include "tga.h"
#include "tgatool.h"

int run_convert(const Arguments& arguments) {
    const char* in = arguments.files[0];
    const char* out = arguments.files[1];
    TgaImage* image = decode_or_report(in);
    if (!image) return EXIT_REFUSED;
    // The decoder gives exactly the forms tga_write_as takes; the picture stays
    // ours, so that a write beside the input can still fail cleanly.
    const TgaWriteOptions options = arguments.write;
    const int exit_status =
        write_over(in, out, [image, &options](const char* path) { return tga_write_as(path, image, &options); });
    tga_free(image);
    return exit_status;
}
