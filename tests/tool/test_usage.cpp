// tgatool's command line: mistakes as usage errors, the help of the tool and of
// every command, and the version.

#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

TEST_F(Tgatool, CommandLineMistakesAreUsageErrors) {
    make("f24.tga", f_file(3, false, false));
    const std::vector<std::string> cases[] = {
        {},
        {"frob"},
        {"info"},
        {"info", "--json"},
        {"info", "-x", "f24.tga"},
        {"grey", "f24.tga"},
        {"grey", "--json", "f24.tga", "out.tga"},
        {"copy", "f24.tga", "out.tga", "more.tga"},
        {"sample"},
        {"sample", "out.tga", "more.tga"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::string line;
        for (const std::string& argument : arguments) line += argument + " ";
        SCOPED_TRACE(line);
        const Outcome outcome = tool(arguments);
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("tgatool: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find("\nUsage: tgatool "), std::string::npos) << outcome.err;
        EXPECT_FALSE(exists(dir + "/out.tga"));
    }
    // "./-" is a file like any other ("-" alone is a stream), and "--" ends the options.
    EXPECT_EQ(tool({"copy", "f24.tga", "./-"}).exit_status, 0);
    EXPECT_EQ(tool({"copy", "--", "./-", "-x.tga"}).exit_status, 0);
    EXPECT_EQ(read_file(dir + "/-x.tga"), f_file(3, false, false));
}

TEST_F(Tgatool, HelpForTheToolAndEveryCommand) {
    const Outcome help = tool({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* synopsis : {"info [--short|--json] FILE...", "grey IN OUT", "copy IN OUT", "sample OUT",
                                 "show [--as-is | --panorama] [--png OUT] PICTURE"})
        EXPECT_NE(help.out.find(std::string("\n  ") + synopsis), std::string::npos) << synopsis;

    const std::vector<std::string> cases[] = {
        {"-h"},
        {"info", "--help"},
        {"grey", "--help"},
        {"copy", "in.tga", "out.tga", "-h"},
        {"sample", "--help"},
        {"show", "--png", "out.png", "--help"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments[0]);
        const Outcome outcome = tool(arguments);
        EXPECT_EQ(outcome.exit_status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out.rfind("Usage: tgatool " + (arguments.size() > 1 ? arguments[0] : ""), 0), 0u);
        EXPECT_NE(outcome.out.find("Exit status: 0"), std::string::npos);
    }
    EXPECT_FALSE(exists(dir + "/out.tga"));
}

// The tool's help lists the batch's options from their table; the commands that
// read a picture say they read every format this tgatool reads.
TEST_F(Tgatool, HelpNamesTheBatchOptionsAndEveryFormatRead) {
    const Outcome help = tool({"--help"});
    for (const char* option : {"\n  --to DIR ", "\n  --in-place ", "\n  -j N "})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    for (const char* command : {"grey", "copy", "convert", "reflect"}) {
        const Outcome outcome = tool({command, "--help"});
        SCOPED_TRACE(command);
        EXPECT_EQ(outcome.exit_status, 0);
        std::string text = outcome.out;  // its words, whatever the lines they fall on
        std::replace(text.begin(), text.end(), '\n', ' ');
        EXPECT_EQ(text.find("Decodes IN (any TGA file"), std::string::npos);
        EXPECT_NE(text.find("any TGA file"), std::string::npos);
        EXPECT_EQ(text.find("PNG, JPEG or WebP picture") != std::string::npos, TEXTUREN_PICTURES != 0);
    }
}

// Whether `text` holds `word` with no letter, digit or underscore either side.
bool holds_word(const std::string& text, const std::string& word) {
    const auto part_of_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !part_of_word(text[at - 1])) && (end == text.size() || !part_of_word(text[end]))) return true;
    }
    return false;
}

// info --help names every key of the JSON object --json prints, id, id_length
// and extension_area among them.
TEST_F(Tgatool, InfoHelpNamesEveryJsonKey) {
    make("f24.tga", f_file(3, false, false));
    const Outcome json = tool({"info", "--json", "f24.tga"});
    const Outcome help = tool({"info", "--help"});
    ASSERT_EQ(json.exit_status, 0) << json.err;
    // The object's keys: each "name" followed by a colon.
    std::vector<std::string> keys;
    for (std::size_t open = json.out.find('"'); open != std::string::npos; open = json.out.find('"', open + 1)) {
        const std::size_t close = json.out.find('"', open + 1);
        if (close == std::string::npos) break;
        if (close + 1 < json.out.size() && json.out[close + 1] == ':')
            keys.push_back(json.out.substr(open + 1, close - open - 1));
        open = close;
    }
    EXPECT_GE(keys.size(), 25u) << json.out;
    for (const char* wanted : {"id", "id_length", "extension_area"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), wanted), keys.end()) << wanted;
    for (const std::string& name : keys) EXPECT_TRUE(holds_word(help.out, name)) << name;
}

// The version the package and the manual pages carry too, on stdout in the form
// GNU tools use, and only as the tool's first argument.
TEST_F(Tgatool, VersionIsTheProjectsVersion) {
    const Outcome version = tool({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, "tgatool (texturen) " TEXTUREN_VERSION "\n");

    const Outcome misplaced = tool({"info", "--version"});
    EXPECT_EQ(misplaced.exit_status, 2);
    EXPECT_EQ(misplaced.out, "");
}

}  // namespace
