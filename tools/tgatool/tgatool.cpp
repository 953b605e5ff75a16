// tgatool: the image module on the command line.
//
//     tgatool info [--short|--json] FILE...  what each file holds; would the viewer take it
//     tgatool grey IN OUT             any picture IN as an 8-bit grey-scale file
//     tgatool copy IN OUT             any picture IN as one the viewer takes
//     tgatool convert [OPTIONS] IN OUT  any picture IN in the form OPTIONS ask for
//     tgatool sample OUT              the default environment picture
//     tgatool reflect [--panorama] [--size N] IN OUT
//                                     a photo or a panorama as the sphere map the viewer's scene needs
//     tgatool show [--as-is | --panorama] [--png OUT] PICTURE
//                                     the viewer on a picture, or its first frame as a PNG file
//     tgatool --version               texturen's version
//
// This file lists the commands, each defined in the file of its name with the
// table of its options, and runs the one named on its command line, which
// command_line.cpp reads by that table.

#include "tgatool.h"

#include "memory_limit.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The commands, in the order the help lists them.
extern const Command INFO_COMMAND, GREY_COMMAND, COPY_COMMAND, CONVERT_COMMAND, SAMPLE_COMMAND, REFLECT_COMMAND,
    SHOW_COMMAND;

namespace {

const Command* const COMMANDS[] = {&INFO_COMMAND,   &GREY_COMMAND,    &COPY_COMMAND, &CONVERT_COMMAND,
                                   &SAMPLE_COMMAND, &REFLECT_COMMAND, &SHOW_COMMAND};

constexpr const char* TOOL_DETAILS =
    "'tgatool COMMAND --help' tells more about a command; 'tgatool --version' prints\n"
    "the version of texturen it belongs to.\n"
    "\n"
    "Files are named on the command line; '-' is standard input as IN (or info's\n"
    "FILE) and standard output as OUT, never a terminal (write ./- for a file of\n"
    "that name): 'tgatool convert --rle - - <a.tga >b.tga'. '--' ends the options.\n"
    "An OUT whose name ends in .png (in any case) is written as a PNG file of the\n"
    "same pixels, for which convert's forms of TGA file are refused; any other OUT\n"
    "as TGA. Every OUT is written as a new file beside it,\n"
    "NAME.tgatool-XXXXXX.partial, and renamed to its name only once complete: a\n"
    "failed write, a full disk or a stop (INT, TERM, HUP and QUIT remove the new\n"
    "file; only KILL can leave it) leaves the file that was there, or none. A file\n"
    "that is there keeps its permissions, but its name gets a new file: its other\n"
    "hard links keep the old picture. A symbolic link is written through to its\n"
    "file and stays a link.\n"
    "Messages go to stderr as 'tgatool: FILE: reason'.\n"
    "Exit status: 0 success, 1 a file refused or a write failed, 2 a usage error.\n";

void print_tool_help() {
    std::printf("Usage: tgatool COMMAND ARGUMENTS...\n");
#if TEXTUREN_PICTURES
    std::printf(
        "Reads and writes TGA files of every kind with texturen's image module, and\n"
        "reads PNG, JPEG and WebP pictures wherever it reads a TGA file.\n\nCommands:\n");
#else
    std::printf("Reads and writes TGA files of every kind with texturen's image module.\n\nCommands:\n");
#endif
    // A synopsis too long for its column has its summary on a line of its own.
    constexpr std::size_t COLUMN = 27;
    for (const Command* command : COMMANDS) {
        std::string line = "  " + synopsis(*command);
        if (line.size() >= COLUMN) {
            std::printf("%s\n", line.c_str());
            line.clear();
        }
        line.resize(COLUMN, ' ');
        print_wrapped(line, COLUMN, command->summary);
    }
    // The options the driver gives several commands, from their tables.
    const std::pair<CommandFlags, const char*> shared[] = {
        {TAKES_BATCH, "Many files at once, with"},
        {READS_PICTURES, "Every picture read, by"},
    };
    for (const auto& [flag, heading] : shared) {
        std::vector<const char*> names;
        for (const Command* command : COMMANDS)
            if (command->flags & flag) names.push_back(command->name);
        std::string line = std::string("\n") + heading + " ";
        for (std::size_t i = 0; i < names.size(); ++i)
            line += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        std::printf("%s:\n", line.c_str());
        print_shared_option_lines(flag);
    }
    std::printf("\n%s", TOOL_DETAILS);
}

void print_version() { std::printf("tgatool (texturen) %s\n", TEXTUREN_VERSION); }

// Says what is wrong with the command line; the caller returns EXIT_USAGE.
int usage_error(const Command* command, const std::string& message) {
    std::fprintf(stderr, "tgatool: %s\n", message.c_str());
    if (command) {
        std::fprintf(stderr, "Usage: tgatool %s ('tgatool %s --help' tells more)\n", synopsis(*command).c_str(),
                     command->name);
    } else {
        std::fprintf(stderr, "Usage: tgatool COMMAND ARGUMENTS... ('tgatool --help' tells more)\n");
    }
    return EXIT_USAGE;
}

const Command* find_command(const char* name) {
    for (const Command* command : COMMANDS)
        if (std::strcmp(command->name, name) == 0) return command;
    return nullptr;
}

// Runs `command` on the arguments that follow its name.
int run_command(const Command& command, int argc, char** argv) {
    Arguments arguments{};
    std::string problem;
    switch (parse_arguments(command, argc, argv, &arguments, &problem)) {
        case Parsed::run:
            if (const GivenOption* most = last_given(arguments, OPTION_MAX_MEMORY))
                set_max_memory(static_cast<std::uint64_t>(most->number));
            return command.run(arguments);
        case Parsed::help: print_command_help(command); return EXIT_OK;
        case Parsed::mistake: return usage_error(&command, problem);
        case Parsed::no_output: say(problem); return EXIT_USAGE;
    }
    return EXIT_USAGE;
}

}  // namespace

int command_usage_error(const Command& command, const std::string& message) { return usage_error(&command, message); }

namespace {

// Where this thread's messages go instead of stderr, while a batch holds them.
thread_local std::string* captured_reports = nullptr;

}  // namespace

// Keeps the pointer, so the string must outlive the capture, and null sends messages to stderr
// again. The setting belongs to the calling thread: each worker has to make this call itself, and
// needs no lock to add to its own string.
void capture_reports(std::string* into) { captured_reports = into; }

void say(const std::string& message) {
    // Messages are appended, each with its own newline, so several from one file stay together and
    // in order.
    if (captured_reports) {
        *captured_reports += "tgatool: " + message + "\n";
    } else {
        std::fprintf(stderr, "tgatool: %s\n", message.c_str());
    }
}

// With "a.tga" and "not found" the line reads "tgatool: a.tga: not found".
void report(const char* file, const std::string& reason) { say(std::string(file) + ": " + reason); }

std::string not_tga_sentence(const char* file, const char* format) {
#if TEXTUREN_PICTURES
    // Chosen when the tool is built: a build with picture support can suggest other formats to
    // save in, while one without it can only say that it reads TGA.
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
    } else if (std::strcmp(argv[1], "--help-table") == 0) {
        // For the tests that hold the manual page and docs/tgatool.md to the tables.
        print_option_table(COMMANDS, std::size(COMMANDS));
    } else if (std::strcmp(argv[1], "--version") == 0) {
        print_version();
    } else if (const Command* command = find_command(argv[1])) {
        exit_status = run_command(*command, argc - 2, argv + 2);
    } else {
        const std::string message = std::string("unknown command '") + argv[1] + "'";
        return usage_error(nullptr, message);
    }
    // A report that did not reach its reader is a failed write, too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        report("standard output", "writing failed");
        if (exit_status == EXIT_OK) exit_status = EXIT_REFUSED;
    }
    return exit_status;
}
