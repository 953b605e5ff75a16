// tgatool: the image module on the command line.
//
//     tgatool info [--json] FILE...   what each file holds; would the viewer take it
//     tgatool grey IN OUT             IN as an 8-bit grey-scale file
//     tgatool copy IN OUT             IN again, in the module's own layout
//     tgatool sample OUT              the default environment picture
//     tgatool --version               texturen's version
//
// This file reads the command line: the command, its options (--help anywhere,
// --json for info, "--" to end them) and its files. "-" is refused: the module
// opens files by name, and a picture on a pipe is one "convert ... file.tga" away.

#include "tgatool.h"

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
    {"info", "info [--json] FILE...", "what each file holds, and whether the viewer takes it",
     "For each FILE: the reader's status code, its name and a sentence saying why the\n"
     "file is refused, the image type, depth, width, height, bytes per pixel, the row\n"
     "order the file declares (bottom-up or top-down), and whether the viewer takes it\n"
     "as its texture (8-, 24- or 32-bit, not empty).\n"
     "\n"
     "  --json  one JSON object per line and file, with the keys file, status,\n"
     "          status_name, status_text, viewer_accepts, reason, image_type,\n"
     "          bits_per_pixel, width, height, bytes_per_pixel and row_order; the\n"
     "          header's keys are null when the file holds no complete header\n"
     "\n"
     "Exit status: 0 when the viewer takes every FILE, 1 when it refuses one, 2 a\n"
     "usage error.\n",
     1, 0, true, run_info},
    {"grey", "grey IN OUT", "writes IN as an 8-bit grey-scale file OUT",
     "Loads IN (24- or 32-bit; 8-bit files stay as they are), weighs red, green and\n"
     "blue into one grey byte per pixel and writes it to OUT, bottom row first.\n"
     "A write that fails leaves no OUT behind; when OUT is IN, IN stays as it was.\n"
     "\n"
     "Exit status: 0 when OUT was written, 1 when IN was refused or the write\n"
     "failed, 2 a usage error.\n",
     2, 2, false, run_grey},
    {"copy", "copy IN OUT", "writes IN again as OUT, in the module's own layout",
     "Loads IN and writes it to OUT without an ID field or colour map, rows bottom\n"
     "first: the layout every reader of uncompressed TGA files takes. The depth stays;\n"
     "a depth that the writer would declare differently (16-bit true-colour) is refused.\n"
     "A write that fails leaves no OUT behind; when OUT is IN, IN stays as it was.\n"
     "\n"
     "Exit status: 0 when OUT was written, 1 when IN was refused or the write\n"
     "failed, 2 a usage error.\n",
     2, 2, false, run_copy},
    {"sample", "sample OUT", "writes the default environment picture to OUT",
     "Writes the picture the viewer shows by default, a 256 x 256, 24-bit sky over\n"
     "a chequered plain, to OUT.\n"
     "\n"
     "Exit status: 0 when OUT was written, 1 when the write failed, 2 a usage error.\n",
     1, 1, false, run_sample},
};

constexpr const char* TOOL_DETAILS =
    "'tgatool COMMAND --help' tells more about a command; 'tgatool --version' prints\n"
    "the version of texturen it belongs to.\n"
    "\n"
    "Files are named on the command line; '-' is not standard input or output and is\n"
    "refused (write ./- for a file of that name). '--' ends the options.\n"
    "Messages go to stderr as 'tgatool: FILE: reason'.\n"
    "Exit status: 0 success, 1 a file refused or a write failed, 2 a usage error.\n";

void print_tool_help() {
    std::printf("Usage: tgatool COMMAND ARGUMENTS...\n");
    std::printf("Reads and writes uncompressed TGA files with texturen's image module.\n\nCommands:\n");
    for (const Command& command : COMMANDS) std::printf("  %-22s %s\n", command.synopsis, command.summary);
    std::printf("\n%s", TOOL_DETAILS);
}

void print_version() { std::printf("tgatool (texturen) %s\n", TEXTUREN_VERSION); }

void print_command_help(const Command& command) {
    std::printf("Usage: tgatool %s\n\n%s", command.synopsis, command.details);
}

// Says what is wrong with the command line; the caller returns EXIT_USAGE.
int usage_error(const Command* command, const char* message) {
    std::fprintf(stderr, "tgatool: %s\n", message);
    if (command) {
        std::fprintf(stderr, "Usage: tgatool %s ('tgatool %s --help' tells more)\n", command->synopsis,
                     command->name);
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
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (!options_done && std::strcmp(argument, "--") == 0) {
            options_done = true;
        } else if (!options_done && is_help(argument)) {
            print_command_help(command);
            return EXIT_OK;
        } else if (!options_done && command.takes_json && std::strcmp(argument, "--json") == 0) {
            arguments.json = true;
        } else if (std::strcmp(argument, "-") == 0) {
            return usage_error(&command, "-: standard input and output are not supported: name a file "
                                         "(./- for a file called '-')");
        } else if (!options_done && argument[0] == '-' && argument[1] != '\0') {
            const std::string message = std::string(command.name) + ": unknown option '" + argument + "'";
            return usage_error(&command, message.c_str());
        } else {
            arguments.files.push_back(argument);
        }
    }
    const std::size_t count = arguments.files.size();
    if (count < command.min_files || (command.max_files != 0 && count > command.max_files)) {
        const std::string message = std::string(command.name) + " takes " +
                                    (command.max_files == 0 ? "at least one file"
                                     : command.max_files == 1 ? "one file"
                                                              : std::to_string(command.max_files) + " files") +
                                    ", not " + std::to_string(count);
        return usage_error(&command, message.c_str());
    }
    return command.run(arguments);
}

}  // namespace

void report(const char* file, const std::string& reason) {
    std::fprintf(stderr, "tgatool: %s: %s\n", file, reason.c_str());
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
