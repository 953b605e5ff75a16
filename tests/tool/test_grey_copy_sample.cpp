// tgatool grey, copy and sample: the files they write, the reasons they give
// when they cannot, and a failed write over the input that leaves it as it was.

#include "texturen/tga.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST_F(Tgatool, GreyWritesTheEightBitPictureOfTheReader) {
    struct Case {
        int bytes_per_pixel;
        bool top_down, extras;
    } cases[] = {{3, false, false}, {4, true, true}, {1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes_per_pixel);
        const std::string in = make("in.tga", f_file(c.bytes_per_pixel, c.top_down, c.extras));
        const std::string out = dir + "/grey.tga";
        const Outcome grey = tool({"grey", in, out});
        ASSERT_EQ(grey.exit_status, 0) << grey.err;
        EXPECT_EQ(grey.out + grey.err, "");

        // What the module makes of the same file in this process.
        TgaImage* expected = tga_load(in.c_str());
        tga_to_grey(expected);
        const Bytes pixels(expected->pixels, expected->pixels + F_WIDTH * F_HEIGHT);
        tga_free(expected);
        EXPECT_EQ(read_file(out), tga_bytes(header(3, F_WIDTH, F_HEIGHT, 8), pixels));
    }
}

// Grey from a run-length encoded file: the same grey bytes as from the picture itself.
TEST_F(Tgatool, GreyTakesARunLengthEncodedFile) {
    make("rle.tga", f_rle_file());
    const Outcome grey = tool({"grey", "rle.tga", "grey.tga"});
    ASSERT_EQ(grey.exit_status, 0) << grey.err;
    EXPECT_EQ(grey.out + grey.err, "");
    TgaImage image{TGA_OK, 2, 24, F_WIDTH, F_HEIGHT, malloc_copy(f_picture(3)), {}};
    tga_to_grey(&image);
    const Bytes pixels(image.pixels, image.pixels + F_WIDTH * F_HEIGHT);
    std::free(image.pixels);
    EXPECT_EQ(read_file(dir + "/grey.tga"), tga_bytes(header(3, F_WIDTH, F_HEIGHT, 8), pixels));
}

// A grey-scale file with alpha keeps its grey bytes exactly: weighing grey as a
// colour would darken many of them by one (128 gives 127).
TEST_F(Tgatool, GreyKeepsTheGreyOfGreyAndAlpha) {
    TgaHeader h = header(11, 5, 2, 16);
    h.descriptor = 8;
    const Bytes grey_alpha = {128, 0, 128, 10, 128, 20, 5, 30, 5, 40, 200, 50, 1, 60, 254, 70, 7, 80, 100, 90};
    make("grey_alpha.tga", tga_bytes(h, rle_packets(grey_alpha, 2)));
    const Outcome grey = tool({"grey", "grey_alpha.tga", "grey.tga"});
    ASSERT_EQ(grey.exit_status, 0) << grey.err;
    EXPECT_EQ(read_file(dir + "/grey.tga"),
              tga_bytes(header(3, 5, 2, 8), Bytes{128, 128, 128, 5, 5, 200, 1, 254, 7, 100}));
}

// What a new user meets: a run-length encoded, a colour-mapped and a 16-bit file
// each become, through copy, a file that tga_load (the viewer's reader) takes,
// holding the picture.
TEST_F(Tgatool, CopyMakesEveryKindOfFileOneTheViewerTakes) {
    struct Case {
        const char* name;
        Bytes file;
        std::uint8_t bits;  // of the copy
        Bytes picture;      // in memory order
    } cases[] = {
        {"run-length encoded, top-down", f_rle_file(), 24, f_picture(3)},
        {"colour-mapped, first index 7", f_mapped_file(), 24, f_picture(3)},
        {"16-bit", f16_file(false), 24, f16_picture(false)},
        {"16-bit with an alpha bit", f16_file(true), 32, f16_picture(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make("in.tga", c.file);
        EXPECT_EQ(tool({"info", "in.tga"}).exit_status, 1);
        const Outcome copy = tool({"copy", "in.tga", "textur.tga"});
        ASSERT_EQ(copy.exit_status, 0) << copy.err;
        EXPECT_EQ(copy.out + copy.err, "");
        TgaImage* image = tga_load((dir + "/textur.tga").c_str());
        ASSERT_EQ(image->status, TGA_OK);
        EXPECT_EQ(image->image_type, 2);
        EXPECT_EQ(image->bits_per_pixel, c.bits);
        ASSERT_EQ(image->width, F_WIDTH);
        ASSERT_EQ(image->height, F_HEIGHT);
        EXPECT_EQ(Bytes(image->pixels, image->pixels + c.picture.size()), c.picture);
        tga_free(image);
        const Outcome info = tool({"info", "textur.tga"});
        EXPECT_EQ(info.exit_status, 0);
        EXPECT_EQ(info.err, "");
    }
}

TEST_F(Tgatool, CopyWritesTheModulesOwnLayout) {
    for (int bytes_per_pixel : {1, 3, 4}) {
        SCOPED_TRACE(bytes_per_pixel);
        // A top-down file with an ID field and a colour map becomes the plain layout:
        // no extras, bottom row first, the same picture.
        const std::string in = make("in.tga", f_file(bytes_per_pixel, true, true));
        const Outcome copy = tool({"copy", in, dir + "/out.tga"});
        ASSERT_EQ(copy.exit_status, 0) << copy.err;
        EXPECT_EQ(copy.out + copy.err, "");
        EXPECT_EQ(read_file(dir + "/out.tga"), f_file(bytes_per_pixel, false, false));

        // In place: the file is read whole before it is written.
        EXPECT_EQ(tool({"copy", in, in}).exit_status, 0);
        EXPECT_EQ(read_file(in), f_file(bytes_per_pixel, false, false));
    }
}

TEST_F(Tgatool, WritingCommandsSayWhyTheyFailed) {
    const std::string f24 = make("f24.tga", f_file(3, false, false));
    make("rle.tga", tga_bytes(header(10, 5, 7, 24), Bytes(10)));
    Bytes index_outside = f_mapped_file();
    index_outside.back() = 10;
    make("index_outside.tga", index_outside);
    make("grey24.tga", tga_bytes(header(11, 5, 7, 24), Bytes(200)));
    make("short15.tga", tga_bytes(header(2, 3, 2, 15), Bytes(11)));  // 15 bits take two bytes
    ASSERT_EQ(mkdir((dir + "/a_directory").c_str(), 0755), 0);
    const std::string nowhere = "no/such/directory/out.tga";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;  // after "tgatool: "
    } cases[] = {
        {{"grey", "missing.tga", "out.tga"}, "missing.tga: the file could not be opened: No such file or directory"},
        {{"copy", "rle.tga", "out.tga"},
         "rle.tga: the file ends inside its run-length encoded pixels: 28 bytes do not hold 5 x 7 pixels"},
        {{"grey", "index_outside.tga", "out.tga"},
         "index_outside.tga: a pixel's index lies outside the colour map, which holds the entries 7 to 9"},
        {{"copy", "grey24.tga", "out.tga"},
         "grey24.tga: a depth of 24 bits does not fit the image type: grey-scale files have 8 or 16 bits"},
        {{"copy", "short15.tga", "out.tga"},
         "short15.tga: the file is shorter than its header says: it has 29 bytes, the header asks for 30"},
        {{"copy", "a_directory", "out.tga"}, "a_directory: it is a directory, not a file"},
        {{"copy", "f24.tga", nowhere},
         nowhere + ": the output could not be made: there is no directory no/such/directory"},
        {{"grey", "f24.tga", "a_directory"}, "a_directory: the output could not be made: it is a directory"},
        {{"sample", nowhere}, nowhere + ": the output could not be made: there is no directory no/such/directory"},
        {{"copy", "f24.tga", "/dev/full"},
         "/dev/full: the file could not be written completely: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const Outcome outcome = tool(c.arguments);
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_EQ(outcome.err, "tgatool: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(exists(dir + "/out.tga"));
    }
    EXPECT_EQ(read_file(f24), f_file(3, false, false));
}

// Written over itself on a disk that fills up: the picture must survive. A shell
// sets the file-size limit (and ignores SIGXFSZ, so the write fails instead of
// the process dying), then runs the tool.
TEST_F(Tgatool, FailedWriteOverTheInputKeepsTheInput) {
    std::uint8_t* pixels = malloc_copy(Bytes(40 * 30 * 3, 9));
    ASSERT_EQ(tga_write((dir + "/in.tga").c_str(), 40, 30, 24, pixels), TGA_OK);
    const Bytes before = read_file(dir + "/in.tga");
    for (const char* command : {"copy", "grey"}) {
        SCOPED_TRACE(command);
        const Outcome outcome = run(
            "/bin/bash",
            {"-c", std::string("trap '' XFSZ; ulimit -f 1; exec ") + TGATOOL_PATH + " " + command + " in.tga in.tga"},
            dir, dir);
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_EQ(outcome.err, "tgatool: in.tga: the file could not be written completely: File too large\n");
        EXPECT_EQ(read_file(dir + "/in.tga"), before);
    }
    // Nothing left beside it but the test's own output files.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".stderr", ".stdout", "in.tga"}));
}

TEST_F(Tgatool, SampleIsTheDefaultTextureOfTheBuild) {
    const Outcome sample = tool({"sample", "sky.tga"});
    ASSERT_EQ(sample.exit_status, 0) << sample.err;
    EXPECT_EQ(sample.out + sample.err, "");
    const Bytes written = read_file(dir + "/sky.tga");
    EXPECT_EQ(written, read_file(DEFAULT_TEXTURE_PATH));
    EXPECT_EQ(written.size(), 18u + 512 * 512 * 3);
    EXPECT_EQ(tool({"info", "sky.tga"}).exit_status, 0);
}

// A pipe gives what a file of the same bytes gives, also where the answer lies at
// the file's end: a 32-bit picture whose extension area says it has no alpha
// (and whose descriptor counts no alpha bits) comes out 24-bit either way. Every
// command that reads a picture, on the bytes of a file cat hands it.
TEST_F(Tgatool, APipeGivesWhatTheFileGives) {
    make("no_alpha.tga", with_extension_area(tga_bytes(header(2, 3, 2, 32), f_picture(4)), 0));  // no alpha
    make("rle.tga", f_rle_file());
    for (const std::string file : {"no_alpha.tga", "rle.tga"}) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"copy"}, {"grey"}, {"convert", "--rle", "--tga2"}}) {
            std::vector<std::string> from_file = command;
            from_file.insert(from_file.end(), {file, "from_file.tga"});
            const Outcome direct = tool(from_file);
            ASSERT_EQ(direct.exit_status, 0) << direct.err;
            std::string line = "cat " + file + " | " + TGATOOL_PATH;
            for (const std::string& word : command) line += " " + word;
            const Outcome piped = run("/bin/sh", {"-c", line + " /dev/stdin from_pipe.tga"}, dir, dir);
            ASSERT_EQ(piped.exit_status, 0) << piped.err;
            EXPECT_EQ(read_file(dir + "/from_pipe.tga"), read_file(dir + "/from_file.tga"))
                << command[0] << " of " << file;
            if (file == "no_alpha.tga" && command[0] == "copy") {
                EXPECT_EQ(read_file(dir + "/from_pipe.tga")[16], 24) << "the extension area's word on the alpha";
            }
        }
        // The report names the file as it was given, /dev/stdin for the pipe.
        const Outcome direct = tool({"info", file});
        const Outcome piped =
            run("/bin/sh", {"-c", "cat " + file + " | " + TGATOOL_PATH + " info /dev/stdin"}, dir, dir);
        std::string as_named = piped.out;
        for (std::size_t at; (at = as_named.find("/dev/stdin")) != std::string::npos;) {
            as_named.replace(at, std::strlen("/dev/stdin"), file);
        }
        EXPECT_EQ(as_named, direct.out);
    }
}

}  // namespace
