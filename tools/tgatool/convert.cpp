// tgatool convert: any TGA file written again in the form the options ask for.

#include "batch.h"
#include "input.h"
#include "texturen/tga.h"
#include "tgatool.h"
#include "turn.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern const Command CONVERT_COMMAND;

namespace {

enum ConvertOption { RLE, TOP_LEFT, COLOUR_MAP, ID, TGA2, STRIP, FLIP, FLOP, ROTATE };

// --rotate's words, and the turns they name.
const char* const DEGREES[] = {"90", "180", "270", nullptr};
constexpr Turn ROTATIONS[] = {Turn::rotate_90, Turn::rotate_180, Turn::rotate_270};

const Option OPTIONS[] = {
    flag_option(RLE, "--rle", 0,
                "run-length encoded (image type 9, 10 or 11), in the fewest bytes, no packet across the end of a row"),
    flag_option(TOP_LEFT, "--top-left", 0, "rows top first (descriptor bit 5)"),
    flag_option(COLOUR_MAP, "--colour-map", 0,
                "colour-mapped (type 1, or 9 with --rle): 8-bit indices into a map of the picture's own colours, "
                "24-bit entries (32-bit with alpha), exact; a picture of more than 256 colours is refused, and a "
                "grey-scale one stays grey-scale",
                "--color-map"),
    text_option(ID, "--id", "TEXT", TGA_ID_MAX_BYTES, "TEXT (at most {most} bytes) in the image ID field"),
    flag_option(TGA2, "--tga2", 0,
                "a TGA 2.0 extension area and footer: software \"texturen\" and its version, attributes type 3 "
                "(alpha) for 32 bits, else 0; no time stamp, so the same picture gives the same bytes"),
    flag_option(STRIP, "--strip", 0, "none of IN's ID field and extension area kept"),
    flag_option(FLIP, "--flip", 0, "the picture turned top to bottom (mends a file written upside down)"),
    flag_option(FLOP, "--flop", 0, "the picture turned left to right"),
    choice_option(ROTATE, "--rotate", "DEGREES", DEGREES, "degrees clockwise",
                  "the picture rotated clockwise by DEGREES degrees: 90, 180 or 270 (90 and 270 swap width and "
                  "height)"),
};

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
constexpr ConvertOption TGA_FORM_OPTIONS[] = {RLE, TOP_LEFT, COLOUR_MAP, ID, TGA2};

// When an output is to be a PNG file (its name, or in a batch its input's name,
// ends in .png) and the command line asks for a form of TGA file, says so: the
// option would otherwise be dropped unseen. Returns EXIT_OK or EXIT_USAGE.
int refuse_tga_forms_for_png(const Arguments& arguments, bool batch) {
    const char* png = nullptr;
    for (std::size_t i = batch ? 0 : arguments.files.size() - 1; i < arguments.files.size() && !png; ++i)
        if (names_png(arguments.files[i])) png = arguments.files[i];
    if (!png) return EXIT_OK;
    for (const GivenOption& given : arguments.options) {
        for (const ConvertOption form : TGA_FORM_OPTIONS) {
            if (given.id != form) continue;
            std::string message = "convert: " + given.name + " is a form of TGA file, and ";
            message += png;
            message += " is written as PNG: leave " + given.name + " out, or name the output .tga";
            return command_usage_error(CONVERT_COMMAND, message);
        }
    }
    return EXIT_OK;
}

int run(const Arguments& arguments) {
    Conversion conversion{};
    TgaWriteOptions& options = conversion.options;
    std::vector<Turn>& turns = conversion.turns;
    for (const GivenOption& given : arguments.options) {
        switch (given.id) {
            case FLIP: turns.push_back(Turn::flip); break;
            case FLOP: turns.push_back(Turn::flop); break;
            case ROTATE: turns.push_back(ROTATIONS[given.number]); break;
            case RLE: options.run_length = true; break;
            case TOP_LEFT: options.top_first = true; break;
            case COLOUR_MAP: options.colour_map = true; break;
            case TGA2: options.tga2 = true; break;
            case STRIP: conversion.strip = true; break;
            case ID: options.id = given.value; break;
            default: break;  // the batch's
        }
    }
    if (refuse_tga_forms_for_png(arguments, arguments.batch.wanted) != EXIT_OK) return EXIT_USAGE;
    return run_one_or_batch(arguments, "converted", [&conversion](const char* in, const char* out) {
        return convert_file(in, out, conversion);
    });
}

}  // namespace

extern const Command CONVERT_COMMAND = {
    "convert",
    "[OPTIONS]",
    "IN OUT",
    "writes IN in the form the options ask for",
    "Reads IN (any TGA file" TGATOOL_PICTURES_TOO
    ") and writes the same picture to\n"
    "OUT: 8-bit grey-scale, 24-bit colour, or 32-bit colour when IN has alpha;\n"
    "without options uncompressed, bottom row first, as 'tgatool copy' writes it,\n"
    "but for what IN says of itself (below). A 32-bit picture declares its 8 alpha\n"
    "bits in the descriptor, in every form, so that readers that honour the count\n"
    "keep its alpha ('tgatool copy' declares none, as the viewer's files do).\n",
    "--flip, --flop and --rotate turn the picture as it is seen (top row at the top,\n"
    "whatever the file's origin), one after another in the order given.\n"
    "\n"
    "What IN says of itself is kept, unless --strip: its ID field (--id replaces\n"
    "it) and its TGA 2.0 extension area's author, comments, date and time, job and\n"
    "job time, key colour, pixel aspect (turned with a quarter turn) and gamma, in\n"
    "one area, --tga2 or not. The software is texturen's, which wrote the file;\n"
    "IN's postage stamp, colour-correction and scan-line tables and developer area\n"
    "are not carried. A picture whose alpha is 0 in every pixel gets the area in\n"
    "every form, so that readers keep it transparent.\n"
    "\n"
    "With an OUT named *.png the picture is written as PNG, and --rle, --top-left,\n"
    "--colour-map, --id and --tga2, which choose forms of TGA file, are a usage\n"
    "error; the turns go with either. A PNG keeps none of IN's ID field and area.\n"
    "\n"
    "A write that fails leaves no new OUT behind; an OUT that is there, IN itself\n"
    "among them, is replaced only once the new file is complete.\n",
    "Exit status: 0 when OUT was written, 1 when IN was refused or the write\n"
    "failed, 2 a usage error.\n",
    TAKES_BATCH | TAKES_STREAMS | WRITES_LAST_FILE | READS_PICTURES,
    OPTIONS,
    std::size(OPTIONS),
    run,
};
