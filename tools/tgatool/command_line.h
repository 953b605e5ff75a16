// tgatool's command line: every command is a row (Command), its options a table
// of rows (Option) in the command's own file; parse_arguments reads a command
// line by them into typed values, and print_command_help prints the help from
// them. A new command is its file, one entry in tgatool.cpp's list and one line
// of CMake.

#ifndef TEXTUREN_TOOLS_COMMAND_LINE_H
#define TEXTUREN_TOOLS_COMMAND_LINE_H

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

// What an option's value is, and so what the driver checks it against.
enum class OptionKind {
    flag,    // no value
    text,    // any text of at most `most` bytes (no limit when 0)
    number,  // a whole number in decimal from `least` to `most`
    choice,  // one of the words `choices`; its value is the word's index
    size,    // bytes, or K, M, G or T of them (KiB, MiB, GiB, TiB), from `least` to `most`
};

// One option of a command.
struct Option {
    int id;                    // the command's own number for it, which its run reads
    const char* name;          // "--size"; null for an option that has a short name alone
    char short_name;           // 'j' for -j, or 0; takes its value as -j 4, -j4 or -j=4
    const char* value_name;    // "N" in the help; null for a flag
    const char* help;          // a sentence for the help, "{least}", "{most}" and "{default}" in it replaced
    OptionKind kind;           // what its value is
    long least, most;          // number: the range; text: `most` bytes at most
    long fallback;             // number: the value when the option is not given
    bool power_of_two;         // number: only a power of two
    const char* const* words;  // choice: its words, ending in null
    const char* takes;         // number, choice: what the value is, for the message that refuses another
    const char* other_name;    // another long name for the same option ("--color-map"), or null
};

// Rows of the option tables, one of each kind.
constexpr Option flag_option(int id, const char* name, char short_name, const char* help,
                             const char* other_name = nullptr) {
    return {id, name, short_name, nullptr, help, OptionKind::flag, 0, 0, 0, false, nullptr, nullptr, other_name};
}
constexpr Option text_option(int id, const char* name, const char* value_name, long most_bytes, const char* help) {
    return {id, name, 0, value_name, help, OptionKind::text, 0, most_bytes, 0, false, nullptr, nullptr, nullptr};
}
constexpr Option number_option(int id, const char* name, char short_name, const char* value_name, long least, long most,
                               long fallback, bool power_of_two, const char* takes, const char* help) {
    return {id,       name,         short_name, value_name, help,   OptionKind::number, least, most,
            fallback, power_of_two, nullptr,    takes,      nullptr};
}
constexpr Option choice_option(int id, const char* name, const char* value_name, const char* const* words,
                               const char* takes, const char* help) {
    return {id, name, 0, value_name, help, OptionKind::choice, 0, 0, 0, false, words, takes, nullptr};
}

constexpr Option size_option(int id, const char* name, const char* value_name, long least, long fallback,
                             const char* takes, const char* help) {
    return {id, name, 0, value_name, help, OptionKind::size, least, LONG_MAX, fallback, false, nullptr, takes, nullptr};
}

// What a command's row says it does beside its own options.
enum CommandFlags : unsigned {
    TAKES_JSON = 1u << 0,        // --json: the report as JSON
    TAKES_BATCH = 1u << 1,       // --to DIR, --in-place and -j N: many files at once
    TAKES_STREAMS = 1u << 2,     // "-" among its files: standard input, or output as its last file
    WRITES_LAST_FILE = 1u << 3,  // its last file is the one it writes, never a terminal
    READS_PICTURES = 1u << 4,    // --max-memory SIZE: how much a picture's pixels may take (memory_limit.h)
};

// An option as given, its value checked.
struct GivenOption {
    int id;             // the row's
    std::string name;   // the name it was given by: the row's name, other name or short name ("-j")
    const char* value;  // as given; null for a flag
    long number;        // a number's value, a choice's index in its words
};

// What the command line asks of a batch.
struct Batch {
    bool wanted;     // --to or --in-place was given
    const char* to;  // --to DIR; null for --in-place
    unsigned jobs;   // -j N; every core when not given
};

// A command line after the command's name: the options taken out and checked,
// the files in order.
struct Arguments {
    std::vector<const char*> files;
    bool json;                         // --json
    std::vector<GivenOption> options;  // the command's own, in the order given
    Batch batch;                       // --to, --in-place and -j
};

struct Command {
    const char* name;
    const char* option_synopsis;  // between the name and the files: "[OPTIONS]", "[--size N]"; or ""
    const char* operands;         // the files: "IN OUT", "FILE..." (a last word in "..." takes any number)
    const char* summary;          // one line for the tool's help
    const char* description;      // the help before the options' lines
    const char* notes;            // the help after them, or null
    const char* exit_status;      // the help's last paragraph
    unsigned flags;               // CommandFlags
    const Option* options;        // the command's own options
    std::size_t option_count;
    int (*run)(const Arguments& arguments);
};

// The options the driver gives every command whose row's flags ask for them
// (--json, --to, --in-place, -j, --max-memory), with ids of their own.
enum SharedOption { OPTION_JSON = -1, OPTION_TO = -2, OPTION_IN_PLACE = -3, OPTION_JOBS = -4, OPTION_MAX_MEMORY = -5 };

// The most files at once a batch takes.
constexpr unsigned MAX_JOBS = 1024;

// What parse_arguments found.
enum class Parsed {
    run,        // `arguments` holds the command line: run the command
    help,       // --help or -h: print the command's help
    mistake,    // a usage error: `problem` says what is wrong, before the command's usage line
    no_output,  // the picture would go to a terminal: `problem` says so, alone
};

// Reads the `count` arguments at `argument` that follow `command`'s name.
Parsed parse_arguments(const Command& command, int count, char** argument, Arguments* arguments, std::string* problem);

// "tgatool convert [OPTIONS] IN OUT" without "tgatool ".
std::string synopsis(const Command& command);

// Prints `text` after `line` (which the first line begins with), its words
// wrapped to the help's width, the lines after the first indented by `indent`.
void print_wrapped(std::string line, std::size_t indent, const std::string& text);

// Prints `command`'s help on stdout.
void print_command_help(const Command& command);

// Prints the lines of the options `flag` gives a command (TAKES_BATCH: --to,
// --in-place and -j), which the tool's help lists.
void print_shared_option_lines(CommandFlags flag);

// Prints every option of `commands` a line each: command, long name, short name,
// value name and other name, tab-separated, "-" where there is none; the tests
// hold the manual page and docs/tgatool.md to it.
void print_option_table(const Command* const* commands, std::size_t count);

// The last option given of the row `id`, or null when there is none.
const GivenOption* last_given(const Arguments& arguments, int id);

// The value of the number option `id` of `command`: the last given, else the row's fallback.
long number_given(const Command& command, const Arguments& arguments, int id);

// A size in words, as a size option takes it: "512 MiB", or bytes where it is
// no whole number of KiB.
std::string size_text(unsigned long long bytes);

// Whether `argument` asks for the help: "--help" or "-h".
bool is_help(const char* argument);

// Whether `path` is "-", which stands for standard input or output ("./-" names
// a file of that name).
bool is_standard_stream(const char* path);

#endif
