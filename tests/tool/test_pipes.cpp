// "-" as standard input and output: every command that reads or writes a picture
// gives through a pipe the bytes it gives from and to named files, and refuses to
// write a picture to a terminal.

#include "texturen/tga.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct PipeCase {
    std::vector<std::string> options;  // the command and its options, before IN and OUT
    const char* input;                 // which file: "f24", "rle", "mapped" or "tga2"
};

TEST_F(Tgatool, PipesGiveTheBytesOfFilesForEveryCommand) {
    // The last with a TGA 2.0 footer, so that a pipe must be read to its end.
    make("plain.tga", f_file(4, true, true));
    ASSERT_EQ(tool({"convert", "--tga2", "plain.tga", "tga2.tga"}).exit_status, 0);
    const Bytes inputs[] = {f_file(3, false, true), f_rle_file(), f_mapped_file(), read_file(dir + "/tga2.tga")};
    const char* names[] = {"f24", "rle", "mapped", "tga2"};
    for (int i = 0; i < 4; ++i) make(std::string(names[i]) + ".tga", inputs[i]);
    const PipeCase cases[] = {
        {{"copy"}, "rle"},
        {{"copy"}, "tga2"},
        {{"grey"}, "f24"},
        {{"grey"}, "mapped"},
        {{"convert"}, "f24"},
        {{"convert", "--rle"}, "f24"},
        {{"convert", "--rle", "--top-left", "--id", "pipe"}, "mapped"},
        {{"convert", "--colour-map", "--tga2"}, "tga2"},
        {{"reflect", "--size", "64"}, "f24"},
    };
    for (const PipeCase& c : cases) {
        const int index = static_cast<int>(std::find(names, names + 4, std::string(c.input)) - names);
        std::string line;
        for (const std::string& option : c.options) line += option + " ";
        SCOPED_TRACE(line + c.input);

        std::vector<std::string> to_file = c.options, both = c.options, from_file = c.options, to_pipe = c.options;
        to_file.insert(to_file.end(), {std::string(c.input) + ".tga", "expected.tga"});
        ASSERT_EQ(tool(to_file).exit_status, 0);
        const Bytes expected = read_file(dir + "/expected.tga");
        const std::string expected_text(expected.begin(), expected.end());

        both.insert(both.end(), {"-", "-"});
        const Outcome piped_both = piped(both, inputs[index]);
        EXPECT_EQ(piped_both.exit_status, 0) << piped_both.err;
        EXPECT_EQ(piped_both.err, "");
        EXPECT_EQ(piped_both.out, expected_text);

        from_file.insert(from_file.end(), {std::string(c.input) + ".tga", "-"});
        EXPECT_EQ(tool(from_file).out, expected_text);

        to_pipe.insert(to_pipe.end(), {"-", "out.tga"});
        EXPECT_EQ(piped(to_pipe, inputs[index]).exit_status, 0);
        EXPECT_EQ(read_file(dir + "/out.tga"), expected);
        EXPECT_FALSE(exists(dir + "/-"));
    }

    // sample's only file, and info's input: the report names the file "-".
    ASSERT_EQ(tool({"sample", "sample.tga"}).exit_status, 0);
    const Bytes sample = read_file(dir + "/sample.tga");
    EXPECT_EQ(tool({"sample", "-"}).out, std::string(sample.begin(), sample.end()));
    const Outcome info_file = tool({"info", "--json", "tga2.tga"});
    const Outcome info_pipe = piped({"info", "--json", "-"}, inputs[3]);
    EXPECT_EQ(info_pipe.exit_status, info_file.exit_status);
    std::string expected_json = info_file.out;
    expected_json.replace(expected_json.find("\"tga2.tga\""), 10, "\"-\"");
    EXPECT_EQ(info_pipe.out, expected_json);
}

TEST_F(Tgatool, APipeRefusesAsAFileOfItsBytes) {
    Bytes truncated = f_rle_file();
    truncated.resize(truncated.size() - 5);
    const Outcome outcome = piped({"convert", "--rle", "-", "-"}, truncated);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("tgatool: -: the file ends inside", 0), 0u) << outcome.err;
    const Outcome nothing = piped({"copy", "-", "out.tga"}, {});
    EXPECT_EQ(nothing.exit_status, 1);
    EXPECT_FALSE(exists(dir + "/out.tga"));
}

TEST_F(Tgatool, AFailedWriteToStandardOutputIsToldAsAFailedWrite) {
    make("f24.tga", f_file(3, false, false));
    for (const char* command : {"copy f24.tga -", "convert --rle f24.tga -", "sample -"}) {
        SCOPED_TRACE(command);
        const Outcome full =
            run("/bin/sh", {"-c", std::string(TGATOOL_PATH) + " " + command + " >/dev/full"}, dir, dir);
        EXPECT_EQ(full.exit_status, 1);
        EXPECT_EQ(full.err, std::string("tgatool: standard output: ") + tga_status_text(TGA_ERR_WRITE) +
                                ": No space left on device\n");
    }
}

TEST_F(Tgatool, NoPictureIsWrittenToATerminal) {
    if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "util-linux's script, which gives a terminal, is missing";
    make("f24.tga", f_file(3, false, false));
    for (const char* command : {"copy f24.tga -", "convert --rle f24.tga -", "sample -", "grey - - <f24.tga"}) {
        SCOPED_TRACE(command);
        // script runs the command on a terminal of its own and gives back its exit status.
        const std::string line = std::string(TGATOOL_PATH) + " " + command;
        const Outcome outcome = tool_on_terminal(line);
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_NE(outcome.out.find("tgatool: will not write a picture to a terminal: redirect the output or name a "
                                   "file"),
                  std::string::npos)
            << outcome.out;
        EXPECT_EQ(outcome.out.find("TRUEVISION"), std::string::npos);
    }
    // The same command with the output redirected writes the picture.
    EXPECT_EQ(tool_on_terminal(std::string(TGATOOL_PATH) + " copy f24.tga - >out.tga").exit_status, 0);
    EXPECT_EQ(read_file(dir + "/out.tga"), f_file(3, false, false));
}

}  // namespace
