// tgatool info --short: one line a file, in columns that line up; and info
// --json of several files as one array.

#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

// Every kind of line: each kind of picture, each origin and compression, the
// files the decoder refuses, a UTF-8 name, and the longest name on a reason line,
// so that it alone sets the name column's width.
TEST_F(Tgatool, InfoShortPrintsOneAlignedLineAFile) {
    TgaHeader grey_alpha = header(3, 2, 1, 16);
    grey_alpha.descriptor = 8;
    // 32-bit pixels whose extension area says their alpha holds nothing: the
    // decoder gives an opaque picture, unless the descriptor counts alpha bits.
    make("alpha.tga", f_file(4, false, false));
    ASSERT_EQ(tool({"convert", "--tga2", "alpha.tga", "tga2.tga"}).exit_status, 0);
    Bytes counted = read_file(dir + "/tga2.tga");
    const std::size_t footer = counted.size() - 26;
    const std::size_t extension = counted[footer] | counted[footer + 1] << 8 | counted[footer + 2] << 16;
    ASSERT_EQ(counted[extension + 494], 3);  // alpha
    ASSERT_EQ(counted[17], 8);               // 8 alpha bits
    counted[extension + 494] = 0;            // no alpha
    Bytes opaque = counted;
    opaque[17] = 0;  // no alpha bits
    const struct {
        std::string name;
        Bytes bytes;
    } files[] = {
        {"grey.tga", f_file(1, false, false)},
        {"colour.tga", f_file(3, false, false)},
        {"alpha_top.tga", f_file(4, true, true)},
        {"mapped.tga", f_mapped_file()},
        {"rle.tga", f_rle_file()},
        {"gr\xc3\xbcn.tga", f16_file(true)},
        {"grey_alpha.tga", tga_bytes(grey_alpha, Bytes(4))},
        {"opaque.tga", opaque},
        {"counted.tga", counted},
        {"wide.tga", tga_bytes(header(2, 1000, 1, 24), Bytes(3000))},
        {"short.tga", tga_bytes(header(2, 3, 2, 24), Bytes(17))},
        {"photo.png", Bytes(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end())},
    };
    std::vector<std::string> arguments = {"info", "--short"};
    for (const auto& file : files) {
        make(file.name, file.bytes);
        arguments.push_back(file.name);
    }
    arguments.push_back("missing-texture.tga");
    const Outcome info = tool(arguments);
    EXPECT_EQ(
        info.out,
        std::string(
            "grey.tga             5x7     grey               8-bit   bottom-left  uncompressed    53 bytes  "
            "viewer takes it\n"
            "colour.tga           5x7     colour             24-bit  bottom-left  uncompressed   123 bytes  "
            "viewer takes it\n"
            "alpha_top.tga        5x7     colour with alpha  32-bit  top-left     uncompressed   169 bytes  "
            "viewer takes it\n"
            "mapped.tga           5x7     colour-mapped      8-bit   bottom-left  uncompressed    62 bytes  "
            "viewer refuses it: tgatool copy mends it\n"
            "rle.tga              5x7     colour             24-bit  top-left     run-length      73 bytes  "
            "viewer refuses it: tgatool copy mends it\n"
            "gr\xc3\xbcn.tga             5x7     colour with alpha  16-bit  bottom-left  uncompressed    88 bytes  "
            "viewer refuses it: tgatool copy mends it\n"
            "grey_alpha.tga       2x1     grey with alpha    16-bit  bottom-left  uncompressed    22 bytes  "
            "viewer refuses it: tgatool copy mends it\n"
            "opaque.tga           5x7     colour             32-bit  bottom-left  uncompressed   679 bytes  "
            "viewer takes it\n"
            "counted.tga          5x7     colour with alpha  32-bit  bottom-left  uncompressed   679 bytes  "
            "viewer takes it\n"
            "wide.tga             1000x1  colour             24-bit  bottom-left  uncompressed  3018 bytes  "
            "viewer takes it\n"
            "short.tga            the file is shorter than its header says: it has 35 bytes, the header asks "
            "for 36\n") +
            // Read as a PNG, where the build has the picture readers, and cut short.
            (TEXTUREN_PICTURES ? "photo.png            the PNG file ends inside its header\n"
                               : "photo.png            a PNG picture, not a TGA file\n") +
            "missing-texture.tga  the file could not be opened: No such file or directory\n");
    // What the viewer refuses, and the exit status, as info without --short.
    arguments.erase(arguments.begin() + 1);
    const Outcome full = tool(arguments);
    EXPECT_EQ(info.err, full.err);
    EXPECT_EQ(info.exit_status, 1);
    EXPECT_EQ(full.exit_status, 1);
}

TEST_F(Tgatool, InfoShortOfFilesTheViewerTakesSucceeds) {
    make("colour.tga", f_file(3, false, false));
    make("grey.tga", f_file(1, false, false));
    for (const char* option : {"-s", "--short"}) {
        const Outcome info = tool({"info", option, "colour.tga"});
        EXPECT_EQ(info.out, "colour.tga  5x7  colour  24-bit  bottom-left  uncompressed  123 bytes  viewer takes it\n")
            << option;
        EXPECT_EQ(info.err, "") << option;
        EXPECT_EQ(info.exit_status, 0) << option;
    }
    EXPECT_EQ(tool({"info", "grey.tga", "-s", "colour.tga"}).out,
              "grey.tga    5x7  grey    8-bit   bottom-left  uncompressed   53 bytes  viewer takes it\n"
              "colour.tga  5x7  colour  24-bit  bottom-left  uncompressed  123 bytes  viewer takes it\n");
}

TEST_F(Tgatool, InfoShortAndJsonTogetherAreAUsageError) {
    make("colour.tga", f_file(3, false, false));
    const Outcome info = tool({"info", "--json", "-s", "colour.tga"});
    EXPECT_EQ(info.exit_status, 2);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err,
              "tgatool: info: --short and --json are two forms of the report: choose one\n"
              "Usage: tgatool info [--short|--json] FILE... ('tgatool info --help' tells more)\n");
}

// Several files make one array of the objects each file alone gives, one a line.
TEST_F(Tgatool, InfoJsonOfSeveralFilesIsOneArray) {
    make("colour.tga", f_file(3, false, false));
    make("rle.tga", f_rle_file());
    const Outcome colour = tool({"info", "--json", "colour.tga"});
    const Outcome rle = tool({"info", "--json", "rle.tga"});
    const Outcome both = tool({"info", "--json", "colour.tga", "rle.tga"});
    ASSERT_EQ(colour.out.back(), '\n');
    EXPECT_EQ(both.out, "[\n" + colour.out.substr(0, colour.out.size() - 1) + ",\n" + rle.out + "]\n");
    EXPECT_EQ(both.exit_status, 1);
    EXPECT_EQ(both.err, rle.err);

    const std::string json_path = make("info.json", Bytes(both.out.begin(), both.out.end()));
    const Outcome python =
        run("/usr/bin/python3",
            {"-c", std::string(JSON_OBJECTS) + "print([(o['file'], o['viewer_accepts']) for o in objects])\n",
             json_path, "2"},
            dir, dir);
    EXPECT_EQ(python.out, "[('colour.tga', True), ('rle.tga', False)]\n") << python.err;
}

}  // namespace
