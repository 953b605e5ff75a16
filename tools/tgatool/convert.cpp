// tgatool convert: any TGA file written again in the form the options ask for.

#include "batch.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <cstring>
#include <string>

namespace {

bool is(const CommandOption& option, const char* name) { return std::strcmp(option.name, name) == 0; }

// convert IN OUT for one file.
int convert_file(const char* in, const char* out, const TgaWriteOptions& options) {
    TgaImage* image = decode_or_report(in);
    if (!image) return EXIT_REFUSED;
    // The decoder gives exactly the forms tga_write_as takes; the picture stays
    // ours, so that a write beside the input can still fail cleanly.
    const int exit_status =
        is_standard_stream(out)
            ? write_standard_output(*image, options)
            : write_over(in, out, [image, &options](const char* path) { return tga_write_as(path, image, &options); });
    tga_free(image);
    return exit_status;
}

}  // namespace

int run_convert(const Arguments& arguments) {
    TgaWriteOptions options{};
    for (const CommandOption& option : arguments.options) {
        if (is_batch_option(option)) continue;  // read_batch's
        if (is(option, "--rle")) {
            options.run_length = true;
        } else if (is(option, "--top-left")) {
            options.top_first = true;
        } else if (is(option, "--colour-map") || is(option, "--color-map")) {
            options.colour_map = true;
        } else if (is(option, "--tga2")) {
            options.tga2 = true;
        } else if (std::strlen(option.value) > TGA_ID_MAX_BYTES) {  // --id
            return command_usage_error("convert", "convert: --id takes at most " + std::to_string(TGA_ID_MAX_BYTES) +
                                                      " bytes, not " + std::to_string(std::strlen(option.value)));
        } else {
            options.id = option.value;
        }
    }
    Batch batch{};
    if (read_batch("convert", arguments, &batch) != EXIT_OK) return EXIT_USAGE;
    const auto one = [&options](const char* in, const char* out) { return convert_file(in, out, options); };
    if (batch.wanted) return run_batch(batch, arguments.files, "converted", one);
    return one(arguments.files[0], arguments.files[1]);
}
