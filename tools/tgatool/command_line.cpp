// tgatool's command line read by the commands' tables (command_line.h).
//
// An option is "--name", "--name VALUE" or "--name=VALUE"; a short one "-n",
// "-n VALUE", "-nVALUE" or "-n=VALUE". A value option takes the next argument
// whatever it is, so "--id --" names the ID "--". "--help" or "-h" anywhere
// before "--" asks for the help; "--" ends the options; "-" alone is a file.

#include "command_line.h"

#include "memory_limit.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The options the flags of a command's row give it.
const Option JSON_OPTIONS[] = {
    flag_option(OPTION_JSON, "--json", 0, "the report as JSON: one object for one FILE, for several an array of them"),
};
// The -j row has no long name: find_option passes over a null name, and label_of then leaves out
// the comma, giving "-j N". help_text fills in {least} and {most}.
const Option BATCH_OPTIONS[] = {
    text_option(OPTION_TO, "--to", "DIR", 0,
                "each FILE written into the directory DIR under its own name, NAME.tga where it ends neither in .tga "
                "nor in .png"),
    flag_option(OPTION_IN_PLACE, "--in-place", 0, "each FILE replaced by its new file, once that is complete"),
    number_option(OPTION_JOBS, nullptr, 'j', "N", 1, MAX_JOBS, 0, false, "a number of files at once",
                  "N files at once, from {least} to {most}; as many as the machine has cores when not given"),
};

// {default} is filled in by help_text, which words a size row's numbers through size_text.
const Option MEMORY_OPTIONS[] = {
    size_option(OPTION_MAX_MEMORY, MAX_MEMORY_OPTION, "SIZE", 1, static_cast<long>(DEFAULT_MAX_MEMORY),
                "a size such as 2G or 1536M (bytes, or K, M, G or T of them)",
                "the most bytes a picture's decoded pixels may take (width x height x 1, 3 or 4, as it is "
                "decoded), in bytes or K, M, G or T of them (KiB, MiB, GiB, TiB); {default} when not given. A "
                "larger picture, TGA or not, is refused before they are reserved"),
};

// What the batch options' help says around their lines.
constexpr const char* BATCH_INTRODUCTION =
    " [OPTIONS] FILE... --to DIR' or '--in-place', the files done side by side on every core:";
// The line breaks inside a paragraph do not reach the terminal: print_wrapped splits at spaces and
// newlines alike and wraps anew. Only the empty line between paragraphs counts, as
// print_paragraphs cuts there.
constexpr const char* BATCH_DETAILS =
    "With --to each FILE keeps its name in DIR, as NAME.tga when that name ends\n"
    "otherwise than in .tga or .png (photo.jpg becomes DIR/photo.tga; a .png name\n"
    "is written as PNG). --in-place replaces each FILE once its new file is\n"
    "complete, and refuses a picture its name would misname (a JPEG, a PNG named\n"
    "*.tga, a TGA file named *.png), which --to writes instead. A file named twice\n"
    "(or through a link) is done once; two FILEs that would be written to one file,\n"
    "or a FILE that another one's output replaces, are refused.\n\n"
    "On a terminal a progress line shows the files and bytes done, the rate and the\n"
    "time left. The end says how many files were written and repeats the reason of\n"
    "each refused FILE, which stays as it was; the exit status is then 1.\n";

// The width the help's lines are wrapped to.
constexpr std::size_t HELP_WIDTH = 79;

// Rows of an option table.
struct OptionSpan {
    // A half-open range: `end` is one past the last row, and equals `begin` for a command without
    // options of its own. Rows are pointed to, not copied, so a row found through a span outlives
    // the span.
    const Option* begin;
    const Option* end;
};

// The options of `command`: its own, then those its flags give it.
std::vector<OptionSpan> options_of(const Command& command) {
    // The command's own rows stay first even when there are none, as print_shared_option_lines
    // drops the first span without looking at it.
    std::vector<OptionSpan> spans{{command.options, command.options + command.option_count}};
    if (command.flags & TAKES_JSON) spans.push_back({std::begin(JSON_OPTIONS), std::end(JSON_OPTIONS)});
    if (command.flags & READS_PICTURES) spans.push_back({std::begin(MEMORY_OPTIONS), std::end(MEMORY_OPTIONS)});
    // The batch rows stay last: print_command_help takes them off with pop_back to tell them
    // separately. A new group of options goes above this line.
    if (command.flags & TAKES_BATCH) spans.push_back({std::begin(BATCH_OPTIONS), std::end(BATCH_OPTIONS)});
    return spans;
}

// The option `argument` names among `command`'s, or null; `name` receives the
// name it is given by, `value` the VALUE of "--name=VALUE", "-nVALUE" or
// "-n=VALUE", else null.
const Option* find_option(const Command& command, const char* argument, std::string* name, const char** value) {
    *value = nullptr;
    for (const OptionSpan& span : options_of(command)) {
        for (const Option* option = span.begin; option != span.end; ++option) {
            // A second dash means that only long names are compared; a single dash means that only
            // the short name is.
            if (argument[1] == '-') {
                for (const char* long_name : {option->name, option->other_name}) {
                    if (!long_name) continue;
                    const std::size_t length = std::strlen(long_name);
                    // A match here means only that the argument begins with the name. "--jsonx"
                    // passes for "--json" and is turned down below, where the next character is
                    // neither the end nor '='.
                    if (std::strncmp(long_name, argument, length) != 0) continue;
                    *name = long_name;
                    if (argument[length] == '\0') return option;
                    // A flag takes no "=VALUE", so "--json=1" matches no row and ends as an
                    // unknown option. "--to=" does match, with an empty value rather than a null
                    // one, so parse_arguments does not take the next argument for it.
                    if (option->value_name && argument[length] == '=') {
                        *value = argument + length + 1;
                        return option;
                    }
                }
            } else if (option->short_name != 0 && argument[1] == option->short_name) {
                *name = std::string("-") + option->short_name;
                // `value` stays null here, which tells parse_arguments to take the next argument
                // if the row wants a value.
                if (argument[2] == '\0') return option;
                // "-j4" gives "4" from the third character, "-j=4" gives "4" from the fourth. A
                // flag with more letters after it matches nothing, so short flags cannot be joined
                // into one word.
                if (option->value_name) {
                    *value = argument + (argument[2] == '=' ? 3 : 2);
                    return option;
                }
            }
        }
    }
    return nullptr;
}

// The row with the number `id` among the options `command` takes, or null when it takes no such
// option.
const Option* row_of(const Command& command, int id) {
    for (const OptionSpan& span : options_of(command))
        for (const Option* option = span.begin; option != span.end; ++option)
            if (option->id == id) return option;
    return nullptr;
}

// The whole number `text` spells in decimal, digits alone, into `number`; false
// for anything else or a number above `most`.
bool read_number(const char* text, long most, long* number) {
    long read = 0;
    if (*text == '\0') return false;
    for (const char* c = text; *c; ++c) {
        // `read` is compared before the next digit is added, so a long run of digits stops soon
        // after passing `most`: with 16 as the most, "1700" is refused at its third character,
        // when `read` is 17.
        if (*c < '0' || *c > '9' || read > most) return false;
        read = 10 * read + (*c - '0');
    }
    *number = read;
    // The loop's test does not see the last digit's effect: with 64 as the most, "65" leaves the
    // loop with 65 and is refused here.
    return read <= most;
}

// The size `text` spells: digits, then K, M, G or T (powers of 1024, any case,
// "iB" or "B" after it allowed) or nothing; false for anything else or a size
// above `most`.
bool read_size(const char* text, long most, long* size) {
    const char* end = text;
    while (*end >= '0' && *end <= '9') ++end;
    long number = 0;
    // At least one digit is needed, so "G" alone is refused. The digits by themselves must already
    // be within `most`, before a unit makes them larger.
    if (end == text || !read_number(std::string(text, end).c_str(), most, &number)) return false;
    static const char units[] = "kmgt";
    // The end of the text is tested first because strchr also finds the closing zero of `units`,
    // which would make a plain "100" look as if it had a fifth unit.
    const char* unit = *end ? std::strchr(units, std::tolower(static_cast<unsigned char>(*end))) : nullptr;
    // Each unit is another 10 bits: K is 10, M 20, G 30 and T 40. "2G" becomes 2 << 30, which is
    // 2147483648.
    const int shift = unit ? 10 * static_cast<int>(unit - units + 1) : 0;
    if (unit) ++end;
    // The suffix counts only after a unit and in this exact case: "2GiB" and "2gB" are read, "2gb"
    // and "2B" are refused by the next test.
    if (unit && (std::strcmp(end, "iB") == 0 || std::strcmp(end, "B") == 0)) end += std::strlen(end);
    // The limit is shifted down instead of the number up, so the comparison itself cannot
    // overflow, and a number that passes it can be shifted within `most`.
    if (*end != '\0' || number > (most >> shift)) return false;
    *size = number << shift;
    return true;
}

// Checks the value of `given` against its row; says what is wrong in `problem`.
bool check_value(const Command& command, const Option& option, GivenOption* given, std::string* problem) {
    // Every message starts alike, with the name as the user gave it, long, other or short: "NAME:
    // -j takes ...".
    const std::string prefix = std::string(command.name) + ": " + given->name + " takes ";
    switch (option.kind) {
        case OptionKind::flag: return true;
        case OptionKind::text: {
            const std::size_t length = std::strlen(given->value);
            // For a text row, a `most` of 0 means no limit on the length, which is counted in
            // bytes, not characters.
            if (option.most == 0 || length <= static_cast<std::size_t>(option.most)) return true;
            *problem = prefix + "at most " + std::to_string(option.most) + " bytes, not " + std::to_string(length);
            return false;
        }
        case OptionKind::number: {
            long number = 0;
            // A power of two has a single bit set, so that ANDing it with the number below gives
            // 0: 16 & 15 is 0, but 12 & 11 is 8 and is refused. Zero would pass that test, so
            // `least` has to keep it out where it is unwanted.
            if (read_number(given->value, option.most, &number) && number >= option.least &&
                (!option.power_of_two || (number & (number - 1)) == 0)) {
                given->number = number;
                return true;
            }
            *problem = prefix + option.takes + " from " + std::to_string(option.least) + " to " +
                       std::to_string(option.most) + ", not '" + given->value + "'";
            return false;
        }
        case OptionKind::size: {
            long size = 0;
            if (read_size(given->value, option.most, &size) && size >= option.least) {
                given->number = size;
                return true;
            }
            *problem = prefix + option.takes + ", not '" + given->value + "'";
            return false;
        }
        case OptionKind::choice: {
            std::string words;
            // The row's words end with a null pointer. The list for the message is built while
            // searching, so it is complete exactly when no word matched.
            for (long i = 0; option.words[i]; ++i) {
                if (std::strcmp(option.words[i], given->value) == 0) {
                    // A choice is kept as its position in the row's words, counted from 0, so
                    // changing their order changes what number_given returns.
                    given->number = i;
                    return true;
                }
                // The separator depends on whether another word follows: three words a, b and c
                // read "a, b or c", and two read "a or b".
                words += i == 0 ? "" : option.words[i + 1] ? ", " : " or ";
                words += option.words[i];
            }
            *problem = prefix + words + " (" + option.takes + "), not '" + given->value + "'";
            return false;
        }
    }
    return true;
}

// Reads --to, --in-place and -j into `batch`, with what they rule out.
bool read_batch(const Command& command, Arguments* arguments, std::string* problem) {
    Batch& batch = arguments->batch;
    // An option given several times counts by its last value. The numbers read here were stored by
    // check_value, which must have run before.
    const GivenOption* to = last_given(*arguments, OPTION_TO);
    const GivenOption* jobs = last_given(*arguments, OPTION_JOBS);
    batch.to = to ? to->value : nullptr;
    // 0 stands for "not given" until the end of this function, where it becomes the number of
    // cores.
    batch.jobs = jobs ? static_cast<unsigned>(jobs->number) : 0;
    const bool in_place = last_given(*arguments, OPTION_IN_PLACE) != nullptr;
    batch.wanted = to || in_place;
    const std::string prefix = std::string(command.name) + ": ";
    if (to && in_place) {
        *problem = prefix + "--to and --in-place exclude each other";
        return false;
    }
    // -j without a batch is refused rather than ignored, so that the user learns it had no effect.
    if (!batch.wanted && jobs) {
        *problem = prefix + "-j goes with --to DIR or --in-place";
        return false;
    }
    if (batch.wanted && std::any_of(arguments->files.begin(), arguments->files.end(), is_standard_stream)) {
        *problem = prefix + "- (standard input) is one picture: it takes an OUT, not --to or --in-place";
        return false;
    }
    // hardware_concurrency returns 0 when it cannot tell the number of cores; at least one thread
    // is wanted then.
    if (batch.jobs == 0) batch.jobs = std::max(1u, std::thread::hardware_concurrency());
    return true;
}

// The files the operands name: their count, and none too many unless the last
// ends in "...".
void file_counts(const Command& command, std::size_t* least, std::size_t* most) {
    std::size_t words = 0;
    bool any_number = false;
    for (const char* c = command.operands; *c;) {
        while (*c == ' ') ++c;
        if (!*c) break;
        const char* end = std::strchr(c, ' ');
        if (!end) end = c + std::strlen(c);
        ++words;
        // Set anew for each word, so the last one decides. "IN OUT" gives a least and a most of 2;
        // "FILE..." gives a least of 1 and a most of 0, which parse_arguments takes as no upper
        // limit.
        any_number = end - c > 3 && std::strncmp(end - 3, "...", 3) == 0;
        c = end;
    }
    *least = words;
    *most = any_number ? 0 : words;
}

// `text` with {least}, {most} and {default} replaced by the row's numbers.
std::string help_text(const Option& option) {
    std::string text = option.help;
    const bool size = option.kind == OptionKind::size;
    const std::pair<const char*, long> fields[] = {
        {"{least}", option.least}, {"{most}", option.most}, {"{default}", option.fallback}};
    // Sizes go through size_text, other numbers are written plainly. Each search starts at the
    // beginning again; it ends because no value contains a field's name.
    for (const auto& field : fields) {
        const std::string value =
            size ? size_text(static_cast<unsigned long long>(field.second)) : std::to_string(field.second);
        for (std::size_t at; (at = text.find(field.first)) != std::string::npos;)
            text.replace(at, std::strlen(field.first), value);
    }
    if (option.other_name) text += " (also " + std::string(option.other_name) + ")";
    return text;
}

// The left column of a help line, such as "  -j N" or "  --to DIR"; the comma appears only when a
// row has both a short and a long name.
std::string label_of(const Option& option) {
    std::string label = "  ";
    if (option.short_name) label += std::string("-") + option.short_name + (option.name ? ", " : "");
    if (option.name) label += option.name;
    if (option.value_name) label += std::string(" ") + option.value_name;
    return label;
}

// Prints the paragraphs of `text` (an empty line between them) wrapped to
// HELP_WIDTH, an empty line between them.
void print_paragraphs(const char* text) {
    const std::string all = text;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find("\n\n", start);
        if (end == std::string::npos) end = all.size();
        if (start > 0) std::printf("\n");
        print_wrapped("", 0, all.substr(start, end - start));
        // Steps over the empty line. After the last paragraph this lies beyond the end of the
        // text, which ends the loop.
        start = end + 2;
    }
}

// Prints the options' lines: each label, then its help wrapped to HELP_WIDTH
// in a column after the longest label.
void print_option_lines(const std::vector<OptionSpan>& spans) {
    // The column is two past the longest label among these spans alone, so lists printed by
    // separate calls may start their help at different columns.
    std::size_t column = 0;
    for (const OptionSpan& span : spans)
        for (const Option* option = span.begin; option != span.end; ++option)
            column = std::max(column, label_of(*option).size() + 2);
    for (const OptionSpan& span : spans) {
        for (const Option* option = span.begin; option != span.end; ++option) {
            std::string label = label_of(*option);
            // Padded to exactly the column, so print_wrapped puts the first word right after it
            // and indents the following lines by the same width.
            label.resize(column, ' ');
            print_wrapped(label, column, help_text(*option));
        }
    }
}

}  // namespace

// `line` is what the first line already holds, a label or nothing, and `indent` the number of
// spaces each later line starts with. The two are independent: a caller that wants an even column
// passes a label padded to `indent`.
void print_wrapped(std::string line, std::size_t indent, const std::string& text) {
    bool first = true;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        // Spaces or newlines in a row give empty words, which are dropped, so runs of them shrink
        // to one space.
        if (word.empty()) continue;
        // The 1 is the space before the word: after 70 characters a word of 8 still fits in 79,
        // one of 9 starts a new line. The first word of a line is not tested, so one too long for
        // the width is printed whole instead of looping.
        if (!first && line.size() + 1 + word.size() > HELP_WIDTH) {
            std::printf("%s\n", line.c_str());
            line.assign(indent, ' ');
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
    }
    // The last line is still waiting here. It is printed for an empty text too, so a label without
    // help keeps its line.
    std::printf("%s\n", line.c_str());
}

bool is_standard_stream(const char* path) { return std::strcmp(path, "-") == 0; }

bool is_help(const char* argument) { return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0; }

std::string size_text(unsigned long long bytes) {
    const char* const units[] = {"TiB", "GiB", "MiB", "KiB"};
    int shift = 40;
    for (const char* unit : units) {
        // The largest unit that divides the size without a remainder is used, so nothing is
        // rounded: 2147483648 is "2 GiB", 1610612736 is "1536 MiB" and 1000 is "1000 bytes". Zero
        // is divisible by every unit and would read "0 TiB" without the first test.
        if (bytes != 0 && bytes % (1ULL << shift) == 0) return std::to_string(bytes >> shift) + " " + unit;
        shift -= 10;
    }
    return std::to_string(bytes) + " bytes";
}

// Null when the option was not given. The pointer goes into arguments.options and holds only while
// that vector is not changed.
const GivenOption* last_given(const Arguments& arguments, int id) {
    const GivenOption* found = nullptr;
    for (const GivenOption& given : arguments.options)
        if (given.id == id) found = &given;
    return found;
}

// The number of the option's last use, else its row's fallback, or 0 when the command has no such
// row. It relies on parse_arguments having returned Parsed::run, as the numbers are stored during
// its checks.
long number_given(const Command& command, const Arguments& arguments, int id) {
    const GivenOption* given = last_given(arguments, id);
    if (given) return given->number;
    const Option* row = row_of(command, id);
    return row ? row->fallback : 0;
}

// First sorts the words into files and options, then checks the number of files, the standard
// streams, the values and the batch options, in that order; the first problem is the one reported.
// Values and files stay pointers into `argument`, which must outlive `arguments`.
Parsed parse_arguments(const Command& command, int count, char** argument, Arguments* arguments, std::string* problem) {
    *arguments = Arguments{};
    bool options_done = false;
    std::vector<const Option*> rows;  // the row of each option given
    for (int i = 0; i < count; ++i) {
        const char* word = argument[i];
        std::string name;
        const char* value = nullptr;
        // A single "-" and an empty argument both count as files, as does every word after "--".
        if (options_done || word[0] != '-' || word[1] == '\0') {
            arguments->files.push_back(word);
        } else if (std::strcmp(word, "--") == 0) {
            options_done = true;
        } else if (is_help(word)) {
            // Returns at once, before any value or file count is checked, so help is shown despite
            // those mistakes; an unknown option earlier on the line is still reported first.
            return Parsed::help;
        } else if (const Option* option = find_option(command, word, &name, &value)) {
            if (option->value_name && !value) {
                if (i + 1 == count) {
                    *problem = std::string(command.name) + ": " + name + " needs a value";
                    return Parsed::mistake;
                }
                // The next argument is taken unseen and skipped by the loop, so even "--help" is a
                // value here.
                value = argument[++i];
            }
            arguments->options.push_back({option->id, name, value, 0});
            // `rows` and arguments->options grow together, as the value check below pairs them by
            // index.
            rows.push_back(option);
        } else {
            *problem = std::string(command.name) + ": unknown option '" + word + "'";
            return Parsed::mistake;
        }
    }

    // With --to DIR or --in-place, a command takes any number of files.
    const bool batch = std::any_of(arguments->options.begin(), arguments->options.end(),
                                   [](const GivenOption& o) { return o.id == OPTION_TO || o.id == OPTION_IN_PLACE; });
    std::size_t least = 0, most = 0;
    file_counts(command, &least, &most);
    // A batch replaces the command's own count: one that names IN and OUT, exactly two files
    // otherwise, now takes one or more inputs, with 0 as no upper limit.
    if (batch) {
        least = 1;
        most = 0;
    }
    const std::size_t files = arguments->files.size();
    if (files < least || (most != 0 && files > most)) {
        *problem = std::string(command.name) + " takes " +
                   (most == 0   ? "at least one file"
                    : most == 1 ? "one file"
                                : std::to_string(most) + " files") +
                   ", not " + std::to_string(files);
        return Parsed::mistake;
    }
    if (!(command.flags & TAKES_STREAMS) &&
        std::any_of(arguments->files.begin(), arguments->files.end(), is_standard_stream)) {
        *problem = std::string(command.name) + " takes named files, not - (standard input or output)";
        return Parsed::mistake;
    }
    // In a batch the last file is an input like the others, so the test is left out. Otherwise
    // back() needs a file to be there, which the count above ensures for a command whose operands
    // name at least one.
    if ((command.flags & WRITES_LAST_FILE) && !batch && is_standard_stream(arguments->files.back()) &&
        isatty(STDOUT_FILENO)) {
        *problem = "will not write a picture to a terminal: redirect the output or name a file";
        return Parsed::no_output;
    }
    // Stores the numbers as well as checking them, so it has to come before read_batch, which uses
    // the one for -j.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!check_value(command, *rows[i], &arguments->options[i], problem)) return Parsed::mistake;
    arguments->json = last_given(*arguments, OPTION_JSON) != nullptr;
    if ((command.flags & TAKES_BATCH) && !read_batch(command, arguments, problem)) return Parsed::mistake;
    return Parsed::run;
}

// `option_synopsis` must not be null: a command without options to show gives an empty string, and
// the extra space is then left out.
std::string synopsis(const Command& command) {
    std::string text = command.name;
    if (*command.option_synopsis) text += std::string(" ") + command.option_synopsis;
    return text + " " + command.operands;
}

void print_command_help(const Command& command) {
    std::printf("Usage: tgatool %s\n\n", synopsis(command).c_str());
    print_paragraphs(command.description);
    std::vector<OptionSpan> own = options_of(command);
    if (command.flags & TAKES_BATCH) own.pop_back();  // told with the batch's help below
    // The empty line and the list are left out when no span has a row, as for a command without
    // options of its own or from its flags.
    if (std::any_of(own.begin(), own.end(), [](const OptionSpan& span) { return span.begin != span.end; })) {
        std::printf("\n");
        print_option_lines(own);
    }
    if (command.notes) {
        std::printf("\n");
        print_paragraphs(command.notes);
    }
    std::printf("\n");
    print_paragraphs(command.exit_status);
    if (command.flags & TAKES_BATCH) {
        std::printf("\n");
        print_wrapped("", 0, std::string("Many files at once: 'tgatool ") + command.name + BATCH_INTRODUCTION);
        print_shared_option_lines(TAKES_BATCH);
        print_paragraphs(BATCH_DETAILS);
    }
}

void print_shared_option_lines(CommandFlags flag) {
    // An otherwise empty command with just this flag makes options_of pick the shared rows, so the
    // help and the parser use the same tables.
    Command giving{};
    giving.flags = flag;
    std::vector<OptionSpan> spans = options_of(giving);
    spans.erase(spans.begin());  // the command's own, none
    print_option_lines(spans);
}

// One line for each option of each command, with five fields separated by tabs: command, long
// name, short name, value name, other name. A missing field is "-", so that the columns keep their
// places; shared options appear again under each command that takes them.
void print_option_table(const Command* const* commands, std::size_t count) {
    const auto or_dash = [](const char* text) { return text ? text : "-"; };
    for (std::size_t c = 0; c < count; ++c) {
        for (const OptionSpan& span : options_of(*commands[c])) {
            for (const Option* option = span.begin; option != span.end; ++option) {
                const std::string short_name = option->short_name ? std::string("-") + option->short_name : "-";
                std::printf("%s\t%s\t%s\t%s\t%s\n", commands[c]->name, or_dash(option->name), short_name.c_str(),
                            or_dash(option->value_name), or_dash(option->other_name));
            }
        }
    }
}
