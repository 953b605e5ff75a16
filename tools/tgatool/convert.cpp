// tgatool convert: any TGA file written again in the form the options ask for.

#include "batch.h"
#include "texturen/tga.h"
#include "tgatool.h"
#include "turn.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

bool is(const CommandOption& option, const char* name) { return std::strcmp(option.name, name) == 0; }

// What convert does to every file: the form, the turns, and whether the input's
// ID field and extension area are kept.
struct Conversion {
    TgaWriteOptions options;
    std::vector<Turn> turns;  // in the order given, as ImageMagick applies them
    bool strip;               // --strip: nothing of the input's own words kept
};

// A quarter turn makes a pixel's width its height: the pixel aspect the file
// states turns with it.
void turn_aspect(const std::vector<Turn>& turns, TgaInfo* kept) {
    const auto quarters = std::count_if(turns.begin(), turns.end(),
                                        [](Turn turn) { return turn == Turn::rotate_90 || turn == Turn::rotate_270; });
    if (quarters % 2 == 1) std::swap(kept->aspect_numerator, kept->aspect_denominator);
}

// convert IN OUT for one file: decoded, turned, written, keeping what the input
// says of itself (ID field, extension area) unless --strip drops it.
int convert_file(const char* in, const char* out, const Conversion& conversion) {
    TgaInfo kept{};
    TgaImage* image = decode_or_report(in, nullptr, conversion.strip ? nullptr : &kept);
    if (!image) return EXIT_REFUSED;
    const std::vector<Turn>& turns = conversion.turns;
    for (const Turn turn : turns) {
        const int status = turn_picture(image, turn);
        if (status != TGA_OK) {
            report(in, tga_status_text(status));
            tga_free(image);
            return EXIT_REFUSED;
        }
    }
    // The decoder gives exactly the forms tga_write_as takes; the picture stays
    // ours, so that a write beside the input can still fail cleanly.
    turn_aspect(turns, &kept);
    const int exit_status = write_picture(out, *image, &conversion.options, conversion.strip ? nullptr : &kept);
    tga_free(image);
    return exit_status;
}

// The options that choose among TGA's forms, which a PNG output has none of.
const char* const TGA_FORM_OPTIONS[] = {"--rle", "--top-left", "--colour-map", "--color-map", "--id", "--tga2"};

// When an output is to be a PNG file (its name, or in a batch its input's name,
// ends in .png) and the command line asks for a form of TGA file, says so: the
// option would otherwise be dropped unseen. Returns EXIT_OK or EXIT_USAGE.
int refuse_tga_forms_for_png(const Arguments& arguments, bool batch) {
    const char* png = nullptr;
    for (std::size_t i = batch ? 0 : arguments.files.size() - 1; i < arguments.files.size() && !png; ++i)
        if (names_png(arguments.files[i])) png = arguments.files[i];
    if (!png) return EXIT_OK;
    for (const CommandOption& option : arguments.options) {
        for (const char* form : TGA_FORM_OPTIONS) {
            if (!is(option, form)) continue;
            return command_usage_error("convert", std::string("convert: ") + form + " is a form of TGA file, and " +
                                                      png + " is written as PNG: leave " + form +
                                                      " out, or name the output .tga");
        }
    }
    return EXIT_OK;
}

}  // namespace

int run_convert(const Arguments& arguments) {
    Conversion conversion{};
    TgaWriteOptions& options = conversion.options;
    std::vector<Turn>& turns = conversion.turns;
    for (const CommandOption& option : arguments.options) {
        if (is_batch_option(option)) continue;  // read_batch's
        if (is(option, "--flip")) {
            turns.push_back(Turn::flip);
        } else if (is(option, "--flop")) {
            turns.push_back(Turn::flop);
        } else if (is(option, "--rotate")) {
            Turn rotation{};
            if (!rotation_named(option.value, &rotation))
                return command_usage_error("convert", std::string("convert: --rotate takes 90, 180 or 270 (degrees "
                                                                  "clockwise), not '") +
                                                          option.value + "'");
            turns.push_back(rotation);
        } else if (is(option, "--rle")) {
            options.run_length = true;
        } else if (is(option, "--top-left")) {
            options.top_first = true;
        } else if (is(option, "--colour-map") || is(option, "--color-map")) {
            options.colour_map = true;
        } else if (is(option, "--tga2")) {
            options.tga2 = true;
        } else if (is(option, "--strip")) {
            conversion.strip = true;
        } else if (std::strlen(option.value) > TGA_ID_MAX_BYTES) {  // --id
            return command_usage_error("convert", "convert: --id takes at most " + std::to_string(TGA_ID_MAX_BYTES) +
                                                      " bytes, not " + std::to_string(std::strlen(option.value)));
        } else {
            options.id = option.value;
        }
    }
    Batch batch{};
    if (read_batch("convert", arguments, &batch) != EXIT_OK) return EXIT_USAGE;
    if (refuse_tga_forms_for_png(arguments, batch.wanted) != EXIT_OK) return EXIT_USAGE;
    const auto one = [&conversion](const char* in, const char* out) { return convert_file(in, out, conversion); };
    if (batch.wanted) return run_batch(batch, arguments.files, "converted", one);
    return one(arguments.files[0], arguments.files[1]);
}
