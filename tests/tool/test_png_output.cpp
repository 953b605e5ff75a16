// tgatool writing PNG where the output's name ends in .png: Pillow reads back the
// pixels the decoder gives, top row first, in every command that writes a picture;
// TGA's own options are refused for such an output, and a failed write leaves
// nothing behind.

#include "texturen/tga.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A picture as a reader gives it, top row first: Pillow's mode ("L", "RGB",
// "RGBA") and its bytes.
struct Seen {
    std::string mode;
    int width, height;
    Bytes pixels;
    bool operator==(const Seen& other) const {
        return mode == other.mode && width == other.width && height == other.height && pixels == other.pixels;
    }
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << seen.mode << " " << seen.width << " x " << seen.height << ":";
    for (const std::uint8_t byte : seen.pixels) out << " " << static_cast<int>(byte);
    return out;
}

// Pillow's decode of a PNG file: its format, mode, size and bytes, a line each.
constexpr const char* PILLOW_READS = R"(
import sys
from PIL import Image
with Image.open(sys.argv[1]) as picture:
    picture.load()
    print(picture.format, picture.mode, picture.width, picture.height)
    print(' '.join(str(b) for b in picture.tobytes()))
)";

// Pillow's name for the form of a picture of `bytes` a pixel.
std::string pillow_mode(int bytes) {
    if (bytes == 1) return "L";
    return bytes == 3 ? "RGB" : "RGBA";
}

// The decoder's picture of a TGA file, as Pillow would see it.
Seen decoded(const std::string& path) {
    TgaImage* image = tga_decode(path.c_str());
    Seen seen{"", 0, 0, {}};
    if (image->status == TGA_OK) {
        const int bytes = image->bits_per_pixel / 8;
        seen = {pillow_mode(bytes), image->width, image->height,
                rows_reversed(Bytes(image->pixels, image->pixels + image->width * image->height * bytes),
                              image->width * bytes)};
    }
    tga_free(image);
    return seen;
}

bool is_png(const Bytes& file) {
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return file.size() >= signature.size() && std::equal(signature.begin(), signature.end(), file.begin());
}

class PngOutput : public Tgatool {
protected:
    void SetUp() override {
#if !TEXTUREN_PICTURES
        GTEST_SKIP() << "tgatool is built without the picture formats";
#endif
    }

    // What Pillow reads in the PNG file at `path`.
    Seen pillow(const std::string& path) {
        const Outcome python = run("/usr/bin/python3", {"-c", PILLOW_READS, path}, dir, dir);
        EXPECT_EQ(python.exit_status, 0) << python.err;
        const std::size_t end = python.out.find('\n');
        char format[8] = {}, mode[8] = {};
        Seen seen{"", 0, 0, {}};
        if (std::sscanf(python.out.c_str(), "%7s %7s %d %d", format, mode, &seen.width, &seen.height) != 4) return seen;
        EXPECT_STREQ(format, "PNG");
        seen.mode = mode;
        const char* at = python.out.c_str() + end + 1;
        for (char* next = nullptr;; at = next) {
            const long value = std::strtol(at, &next, 10);
            if (next == at) break;
            seen.pixels.push_back(static_cast<std::uint8_t>(value));
        }
        return seen;
    }
};

// Each command writes the same picture to a .tga and to a .png name: Pillow's
// decode of the PNG is the decoder's picture of the TGA file, exactly.
TEST_F(PngOutput, EveryCommandWritesThePicturesPixels) {
    make("f24.tga", f_file(3, false, false));
    make("f32_top.tga", f_file(4, true, true));
    make("f8_top.tga", f_file(1, true, false));
    make("rle.tga", f_rle_file());
    make("mapped.tga", f_mapped_file());
    make("f16_alpha.tga", f16_file(true));
    make("f16.tga", f16_file(false));
    TgaHeader h15 = header(2, 3, 2, 15);  // 15 bits in two bytes, the top bit no alpha
    make("f15.tga", tga_bytes(h15, {0x1f, 0x80, 0xe0, 0x03, 0x00, 0x7c, 0xff, 0xff, 0x21, 0x04, 0x10, 0x42}));
    const std::vector<std::vector<std::string>> commands = {
        {"copy", "f24.tga"},
        {"copy", "f32_top.tga"},
        {"copy", "f8_top.tga"},
        {"copy", "rle.tga"},
        {"copy", "mapped.tga"},
        {"copy", "f16_alpha.tga"},
        {"copy", "f16.tga"},
        {"copy", "f15.tga"},
        {"convert", "f32_top.tga"},
        {"convert", "--flop", "--rotate", "90", "f24.tga"},
        {"convert", "--flip", "f8_top.tga"},
        {"grey", "f24.tga"},
        {"grey", "f32_top.tga"},
        {"reflect", "--size", "64", "f24.tga"},
        {"sample"},
    };
    for (const std::vector<std::string>& command : commands) {
        std::string line;
        for (const std::string& word : command) line += word + " ";
        SCOPED_TRACE(line);
        std::vector<std::string> as_tga = command, as_png = command;
        as_tga.push_back("out.tga");
        as_png.push_back("out.png");
        const Outcome tga = tool(as_tga), png = tool(as_png);
        ASSERT_EQ(tga.exit_status, 0) << tga.err;
        ASSERT_EQ(png.exit_status, 0) << png.err;
        EXPECT_EQ(png.out + png.err, "");
        const Seen expected = decoded(dir + "/out.tga");
        ASSERT_FALSE(expected.mode.empty());
        EXPECT_EQ(pillow(dir + "/out.png"), expected);
    }
}

// The pictures themselves, not only the tool's two outputs alike: the F stands
// upright, red on blue, in every depth.
TEST_F(PngOutput, TheFStandsUprightInItsOwnColours) {
    const struct {
        Bytes file;
        const char* mode;
        int bytes_per_pixel;
    } cases[] = {
        {f_file(3, false, false), "RGB", 3},
        {f_file(4, true, true), "RGBA", 4},
        {f_file(1, false, true), "L", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        make("in.tga", c.file);
        const Outcome copy = tool({"copy", "in.tga", "out.png"});
        ASSERT_EQ(copy.exit_status, 0) << copy.err;
        const Seen expected{c.mode, F_WIDTH, F_HEIGHT,
                            rows_reversed(f_picture(c.bytes_per_pixel), F_WIDTH * c.bytes_per_pixel)};
        EXPECT_EQ(pillow(dir + "/out.png"), expected);
    }
}

// The name alone decides: a name ending in .png in any case is PNG, any other TGA.
TEST_F(PngOutput, TheOutputsNameChoosesItsFormat) {
    make("f24.tga", f_file(3, false, false));
    ASSERT_EQ(mkdir((dir + "/pictures.png").c_str(), 0755), 0);
    const struct {
        const char* name;
        bool png;
    } cases[] = {
        {"out.png", true}, {"OUT.PNG", true},  {"out.Png", true},         {"out.png.tga", false},
        {"outpng", false}, {"out.tga", false}, {"pictures.png/a", false}, {"pictures.png/b.pNg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome copy = tool({"copy", "f24.tga", c.name});
        ASSERT_EQ(copy.exit_status, 0) << copy.err;
        const Bytes written = read_file(dir + "/" + c.name);
        EXPECT_EQ(is_png(written), c.png);
        if (!c.png) {
            EXPECT_EQ(written, read_file(dir + "/f24.tga"));
        }
    }
}

// The options that choose a form of TGA file mean nothing to a PNG: a usage error
// before anything is read or written, also for a batch whose outputs would be PNG.
TEST_F(PngOutput, TgaFormsAreRefusedForAPng) {
    make("f24.tga", f_file(3, false, false));
    make("a.png", f_file(3, false, false));  // a batch names its outputs by their inputs
    ASSERT_EQ(mkdir((dir + "/to").c_str(), 0755), 0);
    const struct {
        std::vector<std::string> arguments;
        std::string option, png;
    } cases[] = {
        {{"convert", "--rle", "f24.tga", "out.png"}, "--rle", "out.png"},
        {{"convert", "--top-left", "f24.tga", "out.PNG"}, "--top-left", "out.PNG"},
        {{"convert", "--colour-map", "f24.tga", "out.png"}, "--colour-map", "out.png"},
        {{"convert", "--color-map", "f24.tga", "out.png"}, "--color-map", "out.png"},
        {{"convert", "--id", "hello", "f24.tga", "out.png"}, "--id", "out.png"},
        {{"convert", "--flip", "--tga2", "f24.tga", "out.png"}, "--tga2", "out.png"},
        {{"convert", "--rle", "f24.tga", "a.png", "--to", "to"}, "--rle", "a.png"},
        {{"convert", "--tga2", "--in-place", "f24.tga", "a.png"}, "--tga2", "a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const Outcome outcome = tool(c.arguments);
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.err, "tgatool: convert: " + c.option + " is a form of TGA file, and " + c.png +
                                   " is written as PNG: leave " + c.option +
                                   " out, or name the output .tga\nUsage: tgatool convert [OPTIONS] IN OUT "
                                   "('tgatool convert --help' tells more)\n");
        EXPECT_FALSE(exists(dir + "/out.png"));
        EXPECT_FALSE(exists(dir + "/out.PNG"));
        EXPECT_FALSE(exists(dir + "/to/a.png"));
        EXPECT_EQ(read_file(dir + "/a.png"), f_file(3, false, false));
    }
    // The turns are the picture's, not TGA's: they go with a PNG.
    EXPECT_EQ(tool({"convert", "--flop", "--rotate", "270", "f24.tga", "out.png"}).exit_status, 0);
}

// A PNG holds at least one pixel, and a write that fails leaves no PNG behind and
// a PNG that was there as it was.
TEST_F(PngOutput, AFailedPngLeavesNothingHalfWritten) {
    make("f24.tga", f_file(3, false, false));
    make("empty.tga", tga_bytes(header(2, 0, 9, 24)));
    const Outcome empty = tool({"copy", "empty.tga", "out.png"});
    EXPECT_EQ(empty.exit_status, 1);
    EXPECT_EQ(empty.err, "tgatool: out.png: the picture holds no pixels, and a PNG file holds at least one\n");
    EXPECT_FALSE(exists(dir + "/out.png"));

    // A device is written where it is, through the link that names it.
    ASSERT_EQ(symlink("/dev/full", (dir + "/full.png").c_str()), 0);
    const Outcome full = tool({"copy", "f24.tga", "full.png"});
    EXPECT_EQ(full.exit_status, 1);
    EXPECT_EQ(full.err, "tgatool: full.png: the file could not be written completely: No space left on device\n");

    // A disk that fills up: 1 block of 512 bytes is less than the sample's PNG.
    ASSERT_EQ(tool({"copy", "f24.tga", "kept.png"}).exit_status, 0);
    const Bytes kept = read_file(dir + "/kept.png");
    for (const char* out : {"new.png", "kept.png"}) {
        SCOPED_TRACE(out);
        const Outcome outcome =
            run("/bin/bash", {"-c", std::string("trap '' XFSZ; ulimit -f 1; exec ") + TGATOOL_PATH + " sample " + out},
                dir, dir);
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_EQ(outcome.err,
                  std::string("tgatool: ") + out + ": the file could not be written completely: File too large\n");
    }
    EXPECT_FALSE(exists(dir + "/new.png"));
    EXPECT_EQ(read_file(dir + "/kept.png"), kept);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".stderr", ".stdout", "empty.tga", "f24.tga", "full.png", "kept.png"}));
}

#if !TEXTUREN_PICTURES
// A tgatool built without the picture formats writes no PNG, and says so rather
// than writing TGA under a PNG's name.
TEST_F(Tgatool, WithoutThePictureFormatsNoPngIsWritten) {
    make("f24.tga", f_file(3, false, false));
    const Outcome copy = tool({"copy", "f24.tga", "out.png"});
    EXPECT_EQ(copy.exit_status, 1);
    EXPECT_EQ(copy.err,
              "tgatool: out.png: this tgatool was built without PNG (TEXTUREN_PICTURES=OFF): name the "
              "output .tga\n");
    EXPECT_FALSE(exists(dir + "/out.png"));
}
#endif

}  // namespace
