// tgatool's command-line driver (tools/tgatool/command_line.cpp) on a command of
// its own making, with an option of every kind: how values are given, checked
// and refused, and what the flags of a command's row add.

#include "command_line.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Feeds lists of words to parse_arguments for three made-up commands and compares the outcome, the
// options recorded, the files and the exact wording of refusals. One row has options of its own
// and no flags, one takes the batch options and "-", and one takes --json. The parses go through
// read, which keeps the words beside the arguments that point into them. The order of these
// enumerators matters, since the expected strings spell them as numbers, from LOUD as 0 to EVEN as
// 5.
enum TestOption { LOUD, NAME, COUNT, SIDE, TURN, EVEN };

// The null pointer ends the list. An option's number is the position of its word here, so "270" is
// read as 2 and "90" as 0; reordering the words changes the expected strings.
const char* const TURNS[] = {"90", "180", "270", nullptr};

// The cases below lean on these limits: --name holds 4 bytes, --count runs from 1 to 16 and falls
// back to 3, -s must be a power of two from 64 to 2048 and falls back to 512. With no long name,
// the side is called -s in its messages.
const Option OPTIONS[] = {
    flag_option(LOUD, "--loud", 'l', "louder", "--noisy"),
    text_option(NAME, "--name", "TEXT", 4, "a name of at most {most} bytes"),
    number_option(COUNT, "--count", 'c', "N", 1, 16, 3, false, "a count", "N times, {least} to {most}"),
    number_option(SIDE, nullptr, 's', "N", 64, 2048, 512, true, "a power of two", "the side"),
    choice_option(TURN, "--turn", "DEGREES", TURNS, "degrees clockwise", "turned"),
    flag_option(EVEN, "--even", 0, "even"),
};

int no_run(const Arguments& /*arguments*/) { return 0; }

// GoogleTest's TEST is a macro that takes arguments, so the bare name is this constant and only
// TEST with a parenthesis after it starts a test. The flags are 0, which is why --json and --to
// are unknown options here.
const Command TEST = {"test", "[OPTIONS]", "IN OUT",           "tests", "What it does.\n", nullptr, "Exit status: 0.\n",
                      0,      OPTIONS,     std::size(OPTIONS), no_run};
// "IN OUT" asks for two files, but once --to or --in-place is given one file or more will do.
const Command BATCH = {"many",
                       "",
                       "IN OUT",
                       "many",
                       "Many.\n",
                       nullptr,
                       "Exit status: 0.\n",
                       TAKES_BATCH | TAKES_STREAMS | WRITES_LAST_FILE,
                       nullptr,
                       0,
                       no_run};
const Command REPORT = {"report",   "",      "FILE...", "reports", "Reports.\n", nullptr, "Exit status: 0.\n",
                        TAKES_JSON, nullptr, 0,         no_run};

// What parse_arguments made of `words`, which the arguments point into.
struct Read {
    Parsed parsed;
    Arguments arguments;
    std::string problem;
    // Owns the characters behind the pointers in arguments. Moving the vector leaves its strings
    // where they are; a copied Read would still point into the words of the one it was copied
    // from.
    std::vector<std::string> words;
};

Read read(const Command& command, std::vector<std::string> words) {
    // The words move to their final place before any pointer to them is taken.
    Read result{Parsed::run, {}, "", std::move(words)};
    std::vector<char*> argv;
    argv.reserve(result.words.size());
    for (std::string& word : result.words) argv.push_back(word.data());
    // The words start after the command's name, and argv has no closing null pointer, so the count
    // alone bounds it. The argv array dies with this function, while the characters it points at
    // live on in the result.
    result.parsed =
        parse_arguments(command, static_cast<int>(argv.size()), argv.data(), &result.arguments, &result.problem);
    return result;
}

// Every way of giving a value, and what each kind takes: the options as read,
// each as "id name value number".
TEST(CommandLine, ValuesAreReadEveryWayTheyMayBeGiven) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> options;
    };
    // A number is decimal even with a leading zero, so "016" is 16. Text options and flags have
    // the number 0. "--name=" gives an empty value, not a missing one, hence the two spaces in its
    // string.
    const Case cases[] = {
        {{"--count", "4"}, {"2 --count 4 4"}},
        {{"--count=4"}, {"2 --count 4 4"}},
        {{"-c", "4"}, {"2 -c 4 4"}},
        {{"-c4"}, {"2 -c 4 4"}},
        {{"-c=4"}, {"2 -c 4 4"}},
        {{"-c016"}, {"2 -c 016 16"}},
        {{"-s", "1024"}, {"3 -s 1024 1024"}},
        {{"--loud", "-l", "--noisy"}, {"0 --loud - 0", "0 -l - 0", "0 --noisy - 0"}},
        {{"--name", "abcd"}, {"1 --name abcd 0"}},
        {{"--name="}, {"1 --name  0"}},
        {{"--name", "--"}, {"1 --name -- 0"}},  // a value is the next word, whatever it is
        {{"--name", "-x"}, {"1 --name -x 0"}},
        {{"--turn", "270", "--turn=90"}, {"4 --turn 270 2", "4 --turn 90 0"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.words;
        // Two files follow the options because the row demands exactly two; without them each case
        // would be refused.
        words.insert(words.end(), {"in", "out"});
        SCOPED_TRACE(c.words[0]);
        const Read got = read(TEST, words);
        ASSERT_EQ(got.parsed, Parsed::run) << got.problem;
        std::vector<std::string> options;
        for (const GivenOption& o : got.arguments.options)
            options.push_back(std::to_string(o.id) + " " + o.name + " " + (o.value ? o.value : "-") + " " +
                              std::to_string(o.number));
        // The whole list is compared, so order and repeats count: --turn given twice is recorded
        // twice.
        EXPECT_EQ(options, c.options);
        ASSERT_EQ(got.arguments.files.size(), 2u);
        EXPECT_STREQ(got.arguments.files[0], "in");
    }
    // Not given, a number is its row's fallback.
    const Read plain = read(TEST, {"in", "out"});
    EXPECT_EQ(number_given(TEST, plain.arguments, COUNT), 3);
    EXPECT_EQ(number_given(TEST, plain.arguments, SIDE), 512);
    // The last of several wins, 7 over 9. The temporary Read lives until the end of the full
    // expression, so its words are still there when number_given looks.
    EXPECT_EQ(number_given(TEST, read(TEST, {"-c", "9", "-c", "7", "in", "out"}).arguments, COUNT), 7);
}

// Each mistake is refused with its sentence, before the command runs.
TEST(CommandLine, MistakesAreRefusedWithWhatIsWrong) {
    struct Case {
        std::vector<std::string> words;
        std::string problem;
    };
    // The values sit around each limit: 0 and 17 for 1 to 16, five bytes for four, 100 inside the
    // range but no power of two, 32 and 4096 powers of two outside it. The twenty-digit number is
    // too large for 64 bits and must be refused, not wrapped. Names match whole, so "--even-more"
    // is not --even, and choices match as text, so "090" is not 90.
    const Case cases[] = {
        {{"--frob", "in", "out"}, "test: unknown option '--frob'"},
        {{"-x", "in", "out"}, "test: unknown option '-x'"},
        {{"--loud=yes", "in", "out"}, "test: unknown option '--loud=yes'"},
        {{"-lx", "in", "out"}, "test: unknown option '-lx'"},
        {{"--even-more", "in", "out"}, "test: unknown option '--even-more'"},
        {{"--json", "in", "out"}, "test: unknown option '--json'"},  // not a row's flag
        {{"--to", "dir", "in", "out"}, "test: unknown option '--to'"},
        {{"in", "out", "--count"}, "test: --count needs a value"},
        {{"in", "out", "-c"}, "test: -c needs a value"},
        {{"--count", "0", "in", "out"}, "test: --count takes a count from 1 to 16, not '0'"},
        {{"-c17", "in", "out"}, "test: -c takes a count from 1 to 16, not '17'"},
        {{"-c", "99999999999999999999", "in", "out"},
         "test: -c takes a count from 1 to 16, not '99999999999999999999'"},
        {{"-c=", "in", "out"}, "test: -c takes a count from 1 to 16, not ''"},
        {{"-c", "+4", "in", "out"}, "test: -c takes a count from 1 to 16, not '+4'"},
        {{"-c", "-4", "in", "out"}, "test: -c takes a count from 1 to 16, not '-4'"},
        {{"-c", " 4", "in", "out"}, "test: -c takes a count from 1 to 16, not ' 4'"},
        {{"-s", "100", "in", "out"}, "test: -s takes a power of two from 64 to 2048, not '100'"},
        {{"-s", "4096", "in", "out"}, "test: -s takes a power of two from 64 to 2048, not '4096'"},
        {{"-s", "32", "in", "out"}, "test: -s takes a power of two from 64 to 2048, not '32'"},
        {{"--turn", "45", "in", "out"}, "test: --turn takes 90, 180 or 270 (degrees clockwise), not '45'"},
        {{"--turn", "090", "in", "out"}, "test: --turn takes 90, 180 or 270 (degrees clockwise), not '090'"},
        {{"--name", "abcde", "in", "out"}, "test: --name takes at most 4 bytes, not 5"},
        {{"in"}, "test takes 2 files, not 1"},
        {{"in", "out", "more"}, "test takes 2 files, not 3"},
        {{"in", "-"}, "test takes named files, not - (standard input or output)"},
        // The files are counted before the values are judged.
        {{"-c", "0", "in"}, "test takes 2 files, not 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const Read got = read(TEST, c.words);
        EXPECT_EQ(got.parsed, Parsed::mistake);
        EXPECT_EQ(got.problem, c.problem);
    }
}

// Words are judged from left to right, and the first help option or mistake settles the outcome.
// Help therefore comes through with one file where two are needed.
TEST(CommandLine, HelpAndTheEndOfTheOptions) {
    EXPECT_EQ(read(TEST, {"in", "--help"}).parsed, Parsed::help);
    EXPECT_EQ(read(TEST, {"-h", "--frob"}).parsed, Parsed::help);
    // A mistake before it is told instead; --name takes "-h" as its value.
    EXPECT_EQ(read(TEST, {"--frob", "-h"}).parsed, Parsed::mistake);
    EXPECT_EQ(read(TEST, {"--name", "-h", "in", "out"}).parsed, Parsed::run);
    // After "--" every word is a file, and "-" alone always is one.
    const Read ended = read(TEST, {"--", "--help", "-c4"});
    // Stops here on failure, since the next line indexes the files. "--" is not counted among
    // them, so "--help" is file 0 and "-c4" file 1.
    ASSERT_EQ(ended.parsed, Parsed::run) << ended.problem;
    EXPECT_STREQ(ended.arguments.files[1], "-c4");
    EXPECT_TRUE(ended.arguments.options.empty());
}

// The flags of a command's row: --json, the batch's options and what they rule
// out, "-" among the files.
TEST(CommandLine, TheRowsFlagsGiveTheSharedOptions) {
    EXPECT_TRUE(read(REPORT, {"--json", "a", "b", "c"}).arguments.json);
    EXPECT_FALSE(read(REPORT, {"a"}).arguments.json);
    EXPECT_EQ(read(REPORT, {}).problem, "report takes at least one file, not 0");

    // The same words are refused for the first row, which lacks TAKES_STREAMS.
    const Read one = read(BATCH, {"in", "-"});
    ASSERT_EQ(one.parsed, Parsed::run) << one.problem;
    EXPECT_FALSE(one.arguments.batch.wanted);
    const Read to = read(BATCH, {"-j4", "--to", "dir", "a", "b", "c"});
    ASSERT_EQ(to.parsed, Parsed::run) << to.problem;
    EXPECT_TRUE(to.arguments.batch.wanted);
    EXPECT_STREQ(to.arguments.batch.to, "dir");
    EXPECT_EQ(to.arguments.batch.jobs, 4u);
    const Read in_place = read(BATCH, {"--in-place", "a"});
    ASSERT_EQ(in_place.parsed, Parsed::run) << in_place.problem;
    // A null directory with wanted set is how in-place work is told from --to.
    EXPECT_EQ(in_place.arguments.batch.to, nullptr);
    // Without -j the number depends on the machine, so only its lower bound can be checked.
    EXPECT_GE(in_place.arguments.batch.jobs, 1u);  // every core

    struct Case {
        std::vector<std::string> words;
        std::string problem;
    };
    // Both ends of -j are tried from just outside, 0 and 1025 for 1 to 1024. -j alone does not
    // make a batch, and "-" cannot be part of one.
    const Case cases[] = {
        {{"--to", "dir", "--in-place", "a"}, "many: --to and --in-place exclude each other"},
        {{"-j", "4", "a", "b"}, "many: -j goes with --to DIR or --in-place"},
        {{"-j0", "--in-place", "a"}, "many: -j takes a number of files at once from 1 to 1024, not '0'"},
        {{"-j=1025", "--in-place", "a"}, "many: -j takes a number of files at once from 1 to 1024, not '1025'"},
        {{"--in-place", "a", "-"}, "many: - (standard input) is one picture: it takes an OUT, not --to or --in-place"},
        {{"--in-place"}, "many takes at least one file, not 0"},
        {{"--to"}, "many: --to needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const Read got = read(BATCH, c.words);
        EXPECT_EQ(got.parsed, Parsed::mistake);
        EXPECT_EQ(got.problem, c.problem);
    }
}

}  // namespace
