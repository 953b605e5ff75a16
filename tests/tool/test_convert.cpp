// tgatool convert: every form of the same picture, as tga_write_as writes it,
// and its refusals and usage errors beside copy's.

#include "texturen/tga.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// The record of a decoded file, compared field by field with a picture.
struct Decoded {
    int status, bits, width, height;
    Bytes pixels;
};

Decoded decode_file(const std::string& path) {
    TgaImage* image = tga_decode(path.c_str());
    Decoded out{image->status, image->bits_per_pixel, image->width, image->height, {}};
    if (image->status == TGA_OK)
        out.pixels.assign(image->pixels, image->pixels + image->width * image->height * image->bits_per_pixel / 8);
    tga_free(image);
    return out;
}

}  // namespace

// Every option and all of them together, on every kind of input: the same picture
// comes back from the decoder, and the file is what tga_write_with writes, keeping
// the input's ID field.
TEST_F(Tgatool, ConvertWritesEachFormOfTheSamePicture) {
    const struct {
        const char* name;
        Bytes file;
        int bits;
    } inputs[] = {
        {"8-bit", f_file(1, false, false), 8},   {"24-bit top-down with extras", f_file(3, true, true), 24},
        {"32-bit", f_file(4, false, false), 32}, {"run-length encoded", f_rle_file(), 24},
        {"colour-mapped", f_mapped_file(), 24},
    };
    const struct {
        std::vector<std::string> options;
        TgaWriteOptions expected;
    } forms[] = {
        {{}, {false, false, false, nullptr, false}},
        {{"--rle"}, {true, false, false, nullptr, false}},
        {{"--top-left"}, {false, true, false, nullptr, false}},
        {{"--colour-map"}, {false, false, true, nullptr, false}},
        {{"--id", "a picture"}, {false, false, false, "a picture", false}},
        {{"--id=a picture"}, {false, false, false, "a picture", false}},
        {{"--tga2"}, {false, false, false, nullptr, true}},
        {{"--rle", "--top-left", "--colour-map", "--id", "all", "--tga2"}, {true, true, true, "all", true}},
    };
    for (const auto& input : inputs) {
        make("in.tga", input.file);
        const Decoded picture = decode_file(dir + "/in.tga");
        ASSERT_EQ(picture.status, TGA_OK);
        TgaInfo said;  // its ID field, which convert keeps
        ASSERT_EQ(tga_info((dir + "/in.tga").c_str(), &said), TGA_OK);
        for (const auto& f : forms) {
            std::string line;
            for (const std::string& option : f.options) line += option + " ";
            SCOPED_TRACE(std::string(input.name) + ": " + line);
            std::vector<std::string> arguments{"convert"};
            arguments.insert(arguments.end(), f.options.begin(), f.options.end());
            arguments.insert(arguments.end(), {"in.tga", "out.tga"});
            const Outcome outcome = tool(arguments);
            ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
            EXPECT_EQ(outcome.out + outcome.err, "");
            const Decoded back = decode_file(dir + "/out.tga");
            EXPECT_EQ(back.status, TGA_OK);
            EXPECT_EQ(back.bits, input.bits);
            EXPECT_EQ(back.width, F_WIDTH);
            EXPECT_EQ(back.height, F_HEIGHT);
            EXPECT_EQ(back.pixels, picture.pixels);
            TgaImage image{TGA_OK,
                           static_cast<std::uint8_t>(input.bits == 8 ? 3 : 2),
                           static_cast<std::uint8_t>(input.bits),
                           F_WIDTH,
                           F_HEIGHT,
                           const_cast<std::uint8_t*>(picture.pixels.data()),
                           {}};
            std::uint8_t* bytes = nullptr;
            std::size_t size = 0;
            ASSERT_EQ(tga_encode_with(&image, &f.expected, &said, &bytes, &size), TGA_OK);
            EXPECT_EQ(read_file(dir + "/out.tga"), Bytes(bytes, bytes + size));
            std::free(bytes);
        }
    }
    // Without options, convert writes what copy writes, but for the alpha bits
    // that it declares for a 32-bit picture.
    for (const auto& input : {std::make_pair(f_rle_file(), 0), std::make_pair(f_file(4, true, false), 8)}) {
        make("in.tga", input.first);
        ASSERT_EQ(tool({"convert", "in.tga", "converted.tga"}).exit_status, 0);
        ASSERT_EQ(tool({"copy", "in.tga", "copied.tga"}).exit_status, 0);
        Bytes copied = read_file(dir + "/copied.tga");
        EXPECT_EQ(copied[17], 0);
        copied[17] = static_cast<std::uint8_t>(input.second);
        EXPECT_EQ(read_file(dir + "/converted.tga"), copied);
    }
}

// Every form convert writes of a 32-bit picture declares its 8 alpha bits, so
// that readers that honour the descriptor show the alpha, and Pillow reads that
// alpha; other pictures declare none. (Pillow 9.4 refuses 32-bit map entries.)
TEST_F(Tgatool, ConvertDeclaresTheAlphaOfA32BitPicture) {
    const std::vector<std::string> forms[] = {{}, {"--rle"}, {"--top-left"}, {"--colour-map"}, {"--tga2"}};
    const struct {
        const char* name;
        Bytes file;
        int alpha_bits;
    } inputs[] = {
        {"32-bit", f_file(4, true, false), 8},
        {"24-bit", f_file(3, false, false), 0},
        {"8-bit", f_file(1, false, false), 0},
    };
    for (const auto& input : inputs) {
        make("in.tga", input.file);
        const Decoded picture = decode_file(dir + "/in.tga");
        for (const std::vector<std::string>& options : forms) {
            SCOPED_TRACE(std::string(input.name) + (options.empty() ? "" : " " + options[0]));
            std::vector<std::string> arguments{"convert"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            arguments.insert(arguments.end(), {"in.tga", "out.tga"});
            ASSERT_EQ(tool(arguments).exit_status, 0);
            const Bytes out = read_file(dir + "/out.tga");
            EXPECT_EQ(out[17] & TGA_DESCRIPTOR_ALPHA_BITS, input.alpha_bits);
            if (input.alpha_bits == 0 || (!options.empty() && options[0] == "--colour-map")) continue;
            const Outcome pillow =
                run("/usr/bin/python3",
                    {"-c",
                     "import sys; from PIL import Image; image = Image.open(sys.argv[1]); print(image.mode); "
                     "sys.stdout.buffer.write(image.transpose(Image.Transpose.FLIP_TOP_BOTTOM).tobytes())",
                     "out.tga"},
                    dir, dir);
            ASSERT_EQ(pillow.exit_status, 0) << pillow.err;
            EXPECT_EQ(pillow.out, "RGBA\n" + std::string(picture.pixels.begin(), picture.pixels.end()));
        }
    }
}

// A file whose extension area says its alpha is premultiplied decodes to straight
// alpha, which convert --tga2 then labels truthfully: attributes type 3.
TEST_F(Tgatool, ConvertWritesPremultipliedAlphaStraight) {
    // Colour 100 at alpha 200 becomes 128 (127.5 rounded up), colours at alpha 0
    // stay as they are, and a colour above its alpha becomes 255.
    TgaHeader h = header(2, 3, 2, 32);
    h.descriptor = 8;
    const Bytes stored = {100, 50, 200, 200, 9, 8, 7, 0, 60, 60, 61, 60, 1, 2, 3, 4, 5, 6, 7, 255, 0, 0, 0, 1};
    make("premultiplied.tga", with_extension_area(tga_bytes(h, stored), 4));  // premultiplied alpha
    ASSERT_EQ(tool({"convert", "--tga2", "premultiplied.tga", "straight.tga"}).exit_status, 0);
    const Bytes out = read_file(dir + "/straight.tga");
    EXPECT_EQ(out[out.size() - 26 - 1], 3);  // the attributes type: alpha
    const Decoded straight = decode_file(dir + "/straight.tga");
    const Bytes expected = {255, 64,  128, 200, 7, 8, 9, 0,   255, 255, 255, 60,
                            191, 128, 64,  4,   7, 6, 5, 255, 0,   0,   0,   1};
    EXPECT_EQ(straight.pixels, expected);
}

TEST_F(Tgatool, ConvertRefusesAsCopyDoes) {
    make("f24.tga", f_file(3, false, false));
    make("rle.tga", tga_bytes(header(10, 5, 7, 24), Bytes(10)));
    // Hundreds of colours: too many for a map.
    TgaHeader h = header(2, 37, 23, 24);
    make("colours.tga", tga_bytes(h, noise(37 * 23 * 3, 3)));
    const std::string nowhere = "no/such/directory/out.tga";
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"convert", "missing.tga", "out.tga"}, "missing.tga: the file could not be opened: No such file or directory"},
        {{"convert", "--rle", "rle.tga", "out.tga"},
         "rle.tga: the file ends inside its run-length encoded pixels: 28 bytes do not hold 5 x 7 pixels"},
        {{"convert", "--colour-map", "colours.tga", "out.tga"},
         "out.tga: the picture has more than 256 colours: a colour map holds 256"},
        {{"convert", "--rle", "f24.tga", nowhere},
         nowhere + ": the output could not be made: there is no directory no/such/directory"},
        {{"convert", "--tga2", "f24.tga", "/dev/full"},
         "/dev/full: the file could not be written completely: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const Outcome outcome = tool(c.arguments);
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_EQ(outcome.err, "tgatool: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(exists(dir + "/out.tga"));
    }
    // In place, refused: the input stays, and nothing is left beside it.
    const Bytes before = read_file(dir + "/colours.tga");
    EXPECT_EQ(tool({"convert", "--colour-map", "colours.tga", "colours.tga"}).exit_status, 1);
    EXPECT_EQ(read_file(dir + "/colours.tga"), before);
    // In place on a disk that fills up: the input survives.
    const Outcome full = run("/bin/bash",
                             {"-c", std::string("trap '' XFSZ; ulimit -f 1; exec ") + TGATOOL_PATH +
                                        " convert --rle --tga2 colours.tga colours.tga"},
                             dir, dir);
    EXPECT_EQ(full.exit_status, 1);
    EXPECT_EQ(full.err, "tgatool: colours.tga: the file could not be written completely: File too large\n");
    EXPECT_EQ(read_file(dir + "/colours.tga"), before);
    // In place, written: the new form replaces it.
    EXPECT_EQ(tool({"convert", "--rle", "f24.tga", "f24.tga"}).exit_status, 0);
    EXPECT_EQ(read_file(dir + "/f24.tga")[2], 10);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tgatool-"), std::string::npos) << entry.path();

    // Usage errors: nothing done, exit status 2.
    const std::string long_id(256, 'x');
    const std::vector<std::string> usage[] = {
        {"convert", "f24.tga"},
        {"convert", "--id"},
        {"convert", "f24.tga", "out.tga", "--id"},
        {"convert", "--id", long_id, "f24.tga", "out.tga"},
        {"convert", "--frob", "f24.tga", "out.tga"},
        {"convert", "--json", "f24.tga", "out.tga"},
        {"copy", "--rle", "f24.tga", "out.tga"},
    };
    for (const std::vector<std::string>& arguments : usage) {
        SCOPED_TRACE(arguments[1]);
        const Outcome outcome = tool(arguments);
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_NE(outcome.err.find("\nUsage: tgatool "), std::string::npos) << outcome.err;
        EXPECT_FALSE(exists(dir + "/out.tga"));
    }
}
