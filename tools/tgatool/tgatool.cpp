// tgatool: the image module on the command line.
//
//     tgatool info [--short|--json] FILE...  what each file holds; would the viewer take it
//     tgatool grey IN OUT             any TGA file IN as an 8-bit grey-scale file
//     tgatool copy IN OUT             any TGA file IN as one the viewer takes
//     tgatool convert [OPTIONS] IN OUT  any TGA file IN in the form OPTIONS ask for
//     tgatool sample OUT              the default environment picture
//     tgatool reflect [--panorama] [--size N] IN OUT
//                                     a photo or a panorama as the sphere map the viewer's scene needs
//     tgatool show [--as-is | --panorama] [--png OUT] PICTURE
//                                     the viewer on a picture, or its first frame as a PNG file
//     tgatool --version               texturen's version
//
// This file reads the command line: the command, its options (--help anywhere,
// --json for info, those in COMMAND_OPTIONS for the command to judge, "--" to
// end them) and its files, "-" among them for standard input or output.

#include "tgatool.h"

#include "memory_limit.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Command {
    const char* name;
    const char* synopsis;  // what follows "tgatool"
    const char* summary;   // one line for the tool's help
    const char* details;   // the command's help after its synopsis
    std::size_t min_files;
    std::size_t max_files;  // 0: no limit
    bool takes_json;
    int (*run)(const Arguments& arguments);
};

const Command COMMANDS[] = {
    {"info", "info [--short|--json] FILE...", "what each file holds, and whether the viewer takes it",
     "For each FILE: the viewer's reader's status code, its name and a sentence saying\n"
     "why the file is refused, the image type, depth, colour map (entries, entry size,\n"
     "first index), width, height, bytes per pixel, origin (the corner the first pixel\n"
     "belongs to), row order, alpha (the descriptor's alpha bits and a TGA 2.0\n"
     "extension area's attributes type) as the file declares them, and whether the\n"
     "viewer takes it as its texture (uncompressed 8-, 24- or 32-bit, not empty).\n"
     "For a file the viewer refuses but the decoder reads (run-length encoded,\n"
     "colour-mapped, 15- or 16-bit), a remedy line names the 'tgatool copy' command\n"
     "that makes one it takes. Each refused FILE is also named on stderr as\n"
     "'tgatool: FILE: reason', so 'tgatool info *.tga >/dev/null' shows the problems.\n"
     "A PNG, JPEG, GIF, BMP, netpbm or WebP picture is told by its signature, with\n"
     "the way to show it, and no header fields.\n"
     "\n"
     "  -s, --short  one line a file, in columns: name, width x height, kind (grey,\n"
     "               colour or colour-mapped, with alpha or not), depth, origin,\n"
     "               run-length or uncompressed, size in bytes and whether the\n"
     "               viewer takes it; for a file it refuses that 'tgatool copy'\n"
     "               cannot mend, or a picture of another format, the reason\n"
     "               instead\n"
     "  --json       one JSON object for one FILE, for several an array of them,\n"
     "               one a line, with the keys file, status, status_name,\n"
     "               status_text, viewer_accepts, reason, image_type,\n"
     "               bits_per_pixel, width, height, bytes_per_pixel, row_order,\n"
     "               colour_map_type, colour_map_length, colour_map_entry_bits,\n"
     "               colour_map_first, origin, alpha_bits, attributes_type (null\n"
     "               without an extension area), id (the image ID field as text,\n"
     "               null when it is not printable), id_length, extension_area (an\n"
     "               object of the TGA 2.0 extension area's fields, null without\n"
     "               one), decode_status, remedy (null when there is none) and\n"
     "               format (PNG, JPEG, GIF, BMP, PBM, PGM, PPM, PAM or WebP for a\n"
     "               picture of another format, else null); the\n"
     "               header's keys are null when the file holds no complete\n"
     "               header, or is such a picture\n"
     "--short and --json are two forms of the report: given both, info refuses.\n"
     "\n"
     "Exit status: 0 when the viewer takes every FILE, 1 when it refuses one, 2 a\n"
     "usage error.\n",
     1, 0, true, run_info},
    {"grey", "grey IN OUT", "writes IN as an 8-bit grey-scale file OUT",
     "Decodes IN (any TGA file: run-length encoded, colour-mapped, true-colour or\n"
     "grey-scale), weighs red, green and blue into one grey byte per pixel and\n"
     "writes it to OUT, uncompressed, bottom row first. Alpha is dropped; a\n"
     "grey-scale IN keeps its grey bytes.\n"
     "OUT named *.png is written as PNG. A write that fails leaves no new OUT behind,\n"
     "and an OUT that was there, IN itself among them, as it was.\n"
     "\n"
     "Exit status: 0 when OUT was written, 1 when IN was refused or the write\n"
     "failed, 2 a usage error.\n",
     2, 2, false, run_grey},
    {"copy", "copy IN OUT", "writes IN as a file the viewer takes, in the module's own layout",
     "Decodes IN (any TGA file: run-length encoded or not, colour-mapped, 15-, 16-,\n"
     "24- or 32-bit true-colour, 8- or 16-bit grey-scale, any origin) and writes it to\n"
     "OUT uncompressed, without an ID field or colour map, rows bottom first: 8-bit\n"
     "grey-scale, 24-bit colour, or 32-bit colour when IN has alpha. The viewer and\n"
     "every reader of uncompressed TGA files take it: 'tgatool copy IN textur.tga'.\n"
     "OUT named *.png is written as PNG. A write that fails leaves no new OUT behind,\n"
     "and an OUT that was there, IN itself among them, as it was.\n"
     "\n"
     "Exit status: 0 when OUT was written, 1 when IN was refused or the write\n"
     "failed, 2 a usage error.\n",
     2, 2, false, run_copy},
    {"convert", "convert [OPTIONS] IN OUT", "writes IN in the form the options ask for",
     "Decodes IN (any TGA file) and writes the same picture to OUT: 8-bit grey-scale,\n"
     "24-bit colour, or 32-bit colour when IN has alpha; without options uncompressed,\n"
     "bottom row first, as 'tgatool copy' writes it. A 32-bit picture declares its 8\n"
     "alpha bits in the descriptor, in every form, so that readers that honour the\n"
     "count keep its alpha ('tgatool copy' declares none, as the viewer's files do).\n"
     "\n"
     "  --rle         run-length encoded (image type 9, 10 or 11), in the fewest bytes,\n"
     "                no packet across the end of a row\n"
     "  --top-left    rows top first (descriptor bit 5)\n"
     "  --colour-map  colour-mapped (type 1, or 9 with --rle): 8-bit indices into a\n"
     "                map of the picture's own colours, 24-bit entries (32-bit with\n"
     "                alpha), exact; a picture of more than 256 colours is refused,\n"
     "                and a grey-scale one stays grey-scale\n"
     "  --id TEXT     TEXT (at most 255 bytes) in the image ID field\n"
     "  --tga2        a TGA 2.0 extension area and footer: software \"texturen\" and\n"
     "                its version, attributes type 3 (alpha) for 32 bits, else 0;\n"
     "                no time stamp, so the same picture gives the same bytes\n"
     "  --flip        the picture turned top to bottom (mends a file written upside\n"
     "                down)\n"
     "  --flop        the picture turned left to right\n"
     "  --rotate DEG  the picture rotated clockwise by DEG degrees: 90, 180 or 270\n"
     "                (90 and 270 swap width and height)\n"
     "\n"
     "--flip, --flop and --rotate turn the picture as it is seen (top row at the top,\n"
     "whatever the file's origin), one after another in the order given.\n"
     "\n"
     "With an OUT named *.png the picture is written as PNG, and --rle, --top-left,\n"
     "--colour-map, --id and --tga2, which choose forms of TGA file, are a usage\n"
     "error; the turns go with either.\n"
     "\n"
     "A write that fails leaves no new OUT behind; an OUT that is there, IN itself\n"
     "among them, is replaced only once the new file is complete.\n"
     "\n"
     "Exit status: 0 when OUT was written, 1 when IN was refused or the write\n"
     "failed, 2 a usage error.\n",
     2, 2, false, run_convert},
    {"sample", "sample OUT", "writes the default environment picture to OUT",
     "Writes the picture the viewer shows by default, a 512 x 512, 24-bit sky over\n"
     "a chequered plain, to OUT.\n"
     "\n"
     "Exit status: 0 when OUT was written, 1 when the write failed, 2 a usage error.\n",
     1, 1, false, run_sample},
    {"reflect", "reflect [--panorama] [--size N] IN OUT",
     "writes a photo or a panorama IN as the sphere map OUT that shows it reflected",
     "Decodes IN (any TGA file) and writes OUT, an N x N 24-bit sphere map made for\n"
     "the viewer's scene, in which the teapot's polished body shows IN as a mirror\n"
     "would: 'tgatool reflect photo.tga textur.tga'. Laid on as it is, a picture\n"
     "shows upside down, reversed and only as a ring.\n"
     "\n"
     "Without --panorama, IN is a photo standing behind the camera, facing the\n"
     "teapot: the body's front shows all of it, upright, reading left to right, at\n"
     "its own aspect ratio; the rest of the metal shows a quiet surround of the\n"
     "photo's edge colours, a shade darker. The body's front folds at about the\n"
     "camera's height: below the fold it shows the same texels again, so the photo\n"
     "shows there a second time, upside down, as in a lake. The map's rim falls on\n"
     "a thin band across the lower front, which shows the surround's colour.\n"
     "\n"
     "  --panorama  IN is an equirectangular panorama (360 x 180 degrees, twice as\n"
     "              wide as high, as panorama cameras give): the teapot reflects it\n"
     "              all round, its middle behind the camera, its top row overhead\n"
     "  --size N    the map's width and height, a power of two from 64 to 2048\n"
     "              (default 512, as the default texture: on the viewer's window\n"
     "              larger maps show no more, as OpenGL's mipmaps blur the rim's\n"
     "              crowded texels alike, and they slow the viewer's start)\n"
     "\n"
     "Every texel is the mean of 3 x 3 views across it, so edges stay clean. Alpha\n"
     "is dropped. OUT named *.png is written as PNG ('tgatool reflect photo.tga\n"
     "preview.png' for a look at the map). A write that fails leaves no new OUT\n"
     "behind, and an OUT that was there, IN itself among them, as it was.\n"
     "\n"
     "Exit status: 0 when OUT was written, 1 when IN was refused or the write\n"
     "failed, 2 a usage error.\n",
     2, 2, false, run_reflect},
    {"show", "show [--as-is | --panorama] [--png OUT] PICTURE",
     "shows the teapot with PICTURE in its metal, in the viewer's window",
     "Makes the texture of PICTURE (any picture tgatool reads) in a private\n"
     "temporary directory, runs the viewer texturen there, and removes the\n"
     "directory when the viewer ends. By default PICTURE is a photo standing behind\n"
     "the camera, reflected as 'tgatool reflect' reflects it.\n"
     "\n"
     "  --as-is     PICTURE is laid on unchanged, as a sphere map made elsewhere\n"
     "              would be: at most 1024 pixels on its longer side (a larger one\n"
     "              shrinks, each pixel the mean of those it covers), transparent\n"
     "              parts white\n"
     "  --panorama  PICTURE is an equirectangular panorama (360 x 180 degrees),\n"
     "              reflected all round as 'tgatool reflect --panorama' does\n"
     "  --png OUT   no window: the viewer runs on a private Xvfb (the xvfb package)\n"
     "              and its first drawn frame is saved as the PNG file OUT\n"
     "\n"
     "The viewer is $TEXTUREN_VIEWER when set, else the texturen beside tgatool, else\n"
     "the one installed with it, else the first on the PATH. Without a display\n"
     "(DISPLAY unset) and without --png, show says so and does nothing.\n"
     "\n"
     "Exit status: 0 when the viewer's window was closed (with --png: the frame was\n"
     "saved), else the viewer's own (255: it could not use the texture); 1 when\n"
     "PICTURE was refused, there is no display, or no frame could be saved; 2 a\n"
     "usage error.\n",
     1, 1, false, run_show},
};

// Options that a command takes for itself: run_command hands them on in
// Arguments::options, and the command judges their values.
struct OwnOption {
    const char* command;
    const char* name;
    bool takes_value;
};

const OwnOption COMMAND_OPTIONS[] = {
    {"convert", "--rle", false},
    {"convert", "--top-left", false},
    {"convert", "--colour-map", false},
    {"convert", "--color-map", false},
    {"convert", "--id", true},
    {"convert", "--tga2", false},
    {"convert", "--flip", false},
    {"convert", "--flop", false},
    {"convert", "--rotate", true},
    {"reflect", "--panorama", false},
    {"reflect", "--size", true},
    {"show", "--as-is", false},
    {"show", "--panorama", false},
    {"show", "--png", true},
    {"info", "--short", false},
    {"info", "-s", false},
    // Many files at once (batch.cpp).
    {"grey", "--to", true},
    {"grey", "--in-place", false},
    {"grey", "-j", true},
    {"copy", "--to", true},
    {"copy", "--in-place", false},
    {"copy", "-j", true},
    {"convert", "--to", true},
    {"convert", "--in-place", false},
    {"convert", "-j", true},
};

// The option `argument` names for `command`: "--name", or "--name=VALUE" for one
// that takes a value, which `joined` then points at.
const OwnOption* find_own_option(const Command& command, const char* argument, const char** joined) {
    *joined = nullptr;
    for (const OwnOption& option : COMMAND_OPTIONS) {
        if (std::strcmp(option.command, command.name) != 0) continue;
        const std::size_t length = std::strlen(option.name);
        if (std::strncmp(option.name, argument, length) != 0) continue;
        if (argument[length] == '\0') return &option;
        if (option.takes_value && argument[length] == '=') {
            *joined = argument + length + 1;
            return &option;
        }
    }
    return nullptr;
}

// Every command but sample reads a picture.
bool reads_pictures(const Command& command) { return std::strcmp(command.name, "sample") != 0; }

// Whether `argument` is --max-memory, or --max-memory=VALUE (`joined` then points at VALUE).
bool names_max_memory(const char* argument, const char** joined) {
    const std::size_t length = std::strlen(MAX_MEMORY_OPTION);
    *joined = nullptr;
    if (std::strncmp(argument, MAX_MEMORY_OPTION, length) != 0) return false;
    if (argument[length] == '=') *joined = argument + length + 1;
    return argument[length] == '\0' || argument[length] == '=';
}

constexpr const char* TOOL_DETAILS =
    "'tgatool COMMAND --help' tells more about a command; 'tgatool --version' prints\n"
    "the version of texturen it belongs to.\n"
    "\n"
    "Files are named on the command line; '-' is standard input as IN (or info's\n"
    "FILE) and standard output as OUT, never a terminal (write ./- for a file of\n"
    "that name): 'tgatool convert --rle - - <a.tga >b.tga'. '--' ends the options.\n"
    "An OUT whose name ends in .png (in any case) is written as a PNG file of the\n"
    "same pixels, for which convert's forms of TGA file are refused; any other OUT\n"
    "as TGA. An OUT that is there already is replaced only once its new file is\n"
    "complete, keeping its permissions; a symbolic link is written through to its\n"
    "file and stays a link.\n"
    "Messages go to stderr as 'tgatool: FILE: reason'.\n"
    "Exit status: 0 success, 1 a file refused or a write failed, 2 a usage error.\n";

// What every command that reads a picture says of --max-memory; %s: the default.
constexpr const char* MEMORY_DETAILS =
    "\n"
    "A picture whose decoded pixels would take more than %s (width x height x\n"
    "1, 3 or 4 bytes, as it is decoded), TGA or not, is refused before they are\n"
    "reserved, so that a small file that declares a huge picture costs nothing:\n"
    "  --max-memory SIZE  the most bytes of pixels a picture may take: bytes, or\n"
    "                     K, M, G or T of them (KiB, MiB, GiB, TiB), such as 2G\n";

void print_tool_help() {
    std::printf("Usage: tgatool COMMAND ARGUMENTS...\n");
    std::printf("Reads and writes TGA files of every kind with texturen's image module.\n\nCommands:\n");
    for (const Command& command : COMMANDS) std::printf("  %-24s %s\n", command.synopsis, command.summary);
    std::printf("\n%s", TOOL_DETAILS);
    std::printf(MEMORY_DETAILS, memory_size_text(DEFAULT_MAX_MEMORY).c_str());
}

void print_version() { std::printf("tgatool (texturen) %s\n", TEXTUREN_VERSION); }

// What grey, copy and convert (the commands that take --to) say of many files.
constexpr const char* BATCH_DETAILS =
    "\n"
    "Many files at once: 'tgatool %s [OPTIONS] FILE... --to DIR' writes each FILE\n"
    "into the directory DIR under its own name; '--in-place' replaces each FILE,\n"
    "once its new file is complete. The files are done side by side on every core:\n"
    "  -j N  N files at once (1 to 1024)\n"
    "On a terminal a progress line shows the files and bytes done, the rate and the\n"
    "time left. The end says how many files were written and repeats the reason of\n"
    "each refused FILE, which stays as it was; the exit status is then 1.\n";

void print_command_help(const Command& command) {
    std::printf("Usage: tgatool %s\n\n%s", command.synopsis, command.details);
    const char* joined = nullptr;
    if (find_own_option(command, "--to", &joined)) std::printf(BATCH_DETAILS, command.name);
    if (reads_pictures(command)) std::printf(MEMORY_DETAILS, memory_size_text(DEFAULT_MAX_MEMORY).c_str());
}

// Says what is wrong with the command line; the caller returns EXIT_USAGE.
int usage_error(const Command* command, const char* message) {
    std::fprintf(stderr, "tgatool: %s\n", message);
    if (command) {
        std::fprintf(stderr, "Usage: tgatool %s ('tgatool %s --help' tells more)\n", command->synopsis, command->name);
    } else {
        std::fprintf(stderr, "Usage: tgatool COMMAND ARGUMENTS... ('tgatool --help' tells more)\n");
    }
    return EXIT_USAGE;
}

const Command* find_command(const char* name) {
    for (const Command& command : COMMANDS)
        if (std::strcmp(command.name, name) == 0) return &command;
    return nullptr;
}

bool is_help(const char* argument) { return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0; }

// Runs `command` on the arguments that follow its name.
int run_command(const Command& command, int argc, char** argv) {
    Arguments arguments{};
    bool options_done = false;
    const char* joined = nullptr;  // the VALUE of an option given as --name=VALUE
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (!options_done && std::strcmp(argument, "--") == 0) {
            options_done = true;
        } else if (!options_done && is_help(argument)) {
            print_command_help(command);
            return EXIT_OK;
        } else if (!options_done && command.takes_json && std::strcmp(argument, "--json") == 0) {
            arguments.json = true;
        } else if (!options_done && reads_pictures(command) && names_max_memory(argument, &joined)) {
            // Every command that reads a picture takes it alike (memory_limit.h).
            const char* value = joined ? joined : i + 1 < argc ? argv[++i] : nullptr;
            if (!value || !set_max_memory(value)) {
                const std::string message = std::string(command.name) + ": " + MAX_MEMORY_OPTION +
                                            " takes a size such as 2G or 1536M (bytes, or K, M, G, T of them), not " +
                                            (value ? "'" + std::string(value) + "'" : std::string("nothing"));
                return usage_error(&command, message.c_str());
            }
        } else if (const OwnOption* option = options_done ? nullptr : find_own_option(command, argument, &joined)) {
            if (!option->takes_value) {
                arguments.options.push_back({option->name, nullptr});
            } else if (joined) {
                arguments.options.push_back({option->name, joined});
            } else if (i + 1 < argc) {
                arguments.options.push_back({option->name, argv[++i]});
            } else {
                const std::string message = std::string(command.name) + ": " + option->name + " needs a value";
                return usage_error(&command, message.c_str());
            }
        } else if (!options_done && argument[0] == '-' && argument[1] != '\0') {
            const std::string message = std::string(command.name) + ": unknown option '" + argument + "'";
            return usage_error(&command, message.c_str());
        } else {
            arguments.files.push_back(argument);
        }
    }
    // With --to DIR or --in-place, grey, copy and convert take any number of files.
    const bool batch = std::any_of(arguments.options.begin(), arguments.options.end(), [](const CommandOption& o) {
        return std::strcmp(o.name, "--to") == 0 || std::strcmp(o.name, "--in-place") == 0;
    });
    const std::size_t min_files = batch ? 1 : command.min_files, max_files = batch ? 0 : command.max_files;
    const std::size_t count = arguments.files.size();
    if (count < min_files || (max_files != 0 && count > max_files)) {
        const std::string message = std::string(command.name) + " takes " +
                                    (max_files == 0   ? "at least one file"
                                     : max_files == 1 ? "one file"
                                                      : std::to_string(max_files) + " files") +
                                    ", not " + std::to_string(count);
        return usage_error(&command, message.c_str());
    }
    // Every command but info and show writes its last file.
    if (!batch && std::strcmp(command.name, "info") != 0 && std::strcmp(command.name, "show") != 0 &&
        is_standard_stream(arguments.files.back()) && isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "tgatool: will not write a picture to a terminal: redirect the output or name a file\n");
        return EXIT_USAGE;
    }
    return command.run(arguments);
}

}  // namespace

int command_usage_error(const char* command, const std::string& message) {
    return usage_error(find_command(command), message.c_str());
}

namespace {

// Where this thread's messages go instead of stderr, while a batch holds them.
thread_local std::string* captured_reports = nullptr;

}  // namespace

void capture_reports(std::string* into) { captured_reports = into; }

void say(const std::string& message) {
    if (captured_reports) {
        *captured_reports += "tgatool: " + message + "\n";
    } else {
        std::fprintf(stderr, "tgatool: %s\n", message.c_str());
    }
}

void report(const char* file, const std::string& reason) { say(std::string(file) + ": " + reason); }

std::string not_tga_sentence(const char* file, const char* format) {
#if TEXTUREN_PICTURES
    const char* remedy = "tgatool reads TGA, PNG, JPEG and WebP pictures, so save it as one of those first";
#else
    const char* remedy = "this tgatool was built to read TGA files alone (TEXTUREN_PICTURES=OFF)";
#endif
    return std::string(file) + " is a " + format + " picture, not a TGA file: " + remedy;
}

int main(int argc, char** argv) {
    if (argc < 2) return usage_error(nullptr, "no command given");
    int exit_status = EXIT_OK;
    if (is_help(argv[1])) {
        print_tool_help();
    } else if (std::strcmp(argv[1], "--version") == 0) {
        print_version();
    } else if (const Command* command = find_command(argv[1])) {
        exit_status = run_command(*command, argc - 2, argv + 2);
    } else {
        const std::string message = std::string("unknown command '") + argv[1] + "'";
        return usage_error(nullptr, message.c_str());
    }
    // A report that did not reach its reader is a failed write, too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        report("standard output", "writing failed");
        if (exit_status == EXIT_OK) exit_status = EXIT_REFUSED;
    }
    return exit_status;
}
