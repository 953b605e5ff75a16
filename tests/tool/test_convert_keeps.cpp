// tgatool convert keeps what it does not change: a file's ID field and its
// extension area's fields, in every form, in every batch and through a pipe;
// --id replaces the ID, --strip drops both, a quarter turn turns the pixel
// aspect. And a picture of alpha 0 everywhere comes back transparent from every
// form.

#include "texturen/tga.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TgaInfo info_of(const std::string& path) {
    TgaInfo info;
    EXPECT_EQ(tga_info(path.c_str(), &info), TGA_OK) << path;
    return info;
}

Bytes id_of(const TgaInfo& info) { return Bytes(info.id, info.id + info.id_bytes); }

Bytes decoded_pixels(const std::string& path) {
    TgaImage* image = tga_decode(path.c_str());
    Bytes pixels;
    if (image->status == TGA_OK)
        pixels.assign(image->pixels, image->pixels + image->width * image->height * image->bits_per_pixel / 8);
    tga_free(image);
    return pixels;
}

// The area holds words_file's fields, and one area only, signed by the writer
// that wrote the file; its pixel aspect as given.
void expect_words(const std::string& path, std::uint16_t aspect_numerator = 4, std::uint16_t aspect_denominator = 3) {
    SCOPED_TRACE(path);
    const TgaInfo info = info_of(path);
    const Words w;
    ASSERT_TRUE(info.has_extension_area);
    EXPECT_EQ(std::string(info.author), w.author);
    for (int line = 0; line < 4; ++line) EXPECT_EQ(std::string(info.comments[line]), w.comments[line]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(info.date_time[i], w.date_time[i]);
    EXPECT_EQ(std::string(info.job), w.job);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(info.job_time[i], w.job_time[i]);
    EXPECT_EQ(info.key_colour, w.key_colour);
    EXPECT_EQ(info.aspect_numerator, aspect_numerator);
    EXPECT_EQ(info.aspect_denominator, aspect_denominator);
    EXPECT_EQ(info.gamma_numerator, w.gamma[0]);
    EXPECT_EQ(info.gamma_denominator, w.gamma[1]);
    EXPECT_EQ(std::string(info.software_id), "texturen");
    EXPECT_EQ(info.software_version, TEXTUREN_VERSION_MAJOR * 100 + TEXTUREN_VERSION_MINOR);
    EXPECT_EQ(info.attributes_type, 3);
    EXPECT_EQ(info.postage_stamp_offset, 0u);  // the stamp is not carried
    EXPECT_EQ(static_cast<std::int64_t>(info.extension_offset), info.file_size - 26 - 495);
}

}  // namespace

TEST_F(Tgatool, ConvertKeepsTheIdFieldAndTheExtensionAreaInEveryForm) {
    make("words.tga", words_file());
    const Bytes picture = decoded_pixels(dir + "/words.tga");
    const struct {
        std::vector<std::string> options;
        bool turned;
    } forms[] = {
        {{}, false},
        {{"--rle"}, false},
        {{"--top-left"}, false},
        {{"--colour-map"}, false},
        {{"--tga2"}, false},
        {{"--rle", "--top-left", "--tga2"}, false},
        {{"--flip"}, true},
        {{"--rotate", "180"}, true},
    };
    for (const auto& [options, turned] : forms) {
        std::string line;
        for (const std::string& option : options) line += option + " ";
        SCOPED_TRACE(line);
        std::vector<std::string> arguments{"convert"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"words.tga", "out.tga"});
        const Outcome outcome = tool(arguments);
        ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
        EXPECT_EQ(id_of(info_of(dir + "/out.tga")), WORDS_ID);
        expect_words(dir + "/out.tga");
        if (!turned) {
            EXPECT_EQ(decoded_pixels(dir + "/out.tga"), picture);
        }
    }
    // info shows them, as text and in JSON.
    const Outcome text = tool({"info", "out.tga"});
    for (const char* shown :
         {"  author           A. Painter\n", "  comments         first line /  / third line\n",
          "  date and time    2026-12-24 18:05:09\n", "  job              job 7, time 2:30:05\n",
          "  key colour       #11223344 (A R G B)\n", "  pixel aspect     4/3\n", "  gamma            22/10\n"})
        EXPECT_NE(text.out.find(shown), std::string::npos) << shown << text.out;
}

TEST_F(Tgatool, ConvertKeepsThemInEveryBatchAndThroughAPipe) {
    make("a.tga", words_file());
    make("b.tga", words_file());
    ASSERT_EQ(mkdir((dir + "/out").c_str(), 0755), 0);
    Outcome outcome = tool({"convert", "--rle", "-j", "2", "a.tga", "b.tga", "--to", "out"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    for (const char* name : {"out/a.tga", "out/b.tga"}) {
        EXPECT_EQ(id_of(info_of(dir + "/" + name)), WORDS_ID) << name;
        expect_words(dir + "/" + name);
    }
    outcome = tool({"convert", "--top-left", "--in-place", "a.tga", "b.tga"});
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    for (const char* name : {"a.tga", "b.tga"}) {
        EXPECT_EQ(info_of(dir + "/" + name).descriptor & TGA_DESCRIPTOR_TOP_FIRST, TGA_DESCRIPTOR_TOP_FIRST);
        EXPECT_EQ(id_of(info_of(dir + "/" + name)), WORDS_ID) << name;
        expect_words(dir + "/" + name);
    }
    outcome = piped({"convert", "--rle", "-", "-"}, words_file());
    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
    make("piped.tga", Bytes(outcome.out.begin(), outcome.out.end()));
    EXPECT_EQ(id_of(info_of(dir + "/piped.tga")), WORDS_ID);
    expect_words(dir + "/piped.tga");
}

TEST_F(Tgatool, ConvertIdReplacesStripDropsAndAQuarterTurnTurnsTheAspect) {
    make("words.tga", words_file());
    const Bytes picture = decoded_pixels(dir + "/words.tga");
    ASSERT_EQ(tool({"convert", "--id", "new name", "words.tga", "named.tga"}).exit_status, 0);
    const TgaInfo named = info_of(dir + "/named.tga");
    EXPECT_EQ(std::string(named.id, named.id_bytes), "new name");
    expect_words(dir + "/named.tga");

    // Nothing of the input's own: no ID field, no area, the plain form's bytes.
    ASSERT_EQ(tool({"convert", "--strip", "words.tga", "stripped.tga"}).exit_status, 0);
    const TgaInfo stripped = info_of(dir + "/stripped.tga");
    EXPECT_EQ(stripped.id_length, 0);
    EXPECT_FALSE(stripped.has_footer);
    EXPECT_EQ(stripped.file_size, 18 + F_WIDTH * F_HEIGHT * 4);
    EXPECT_EQ(decoded_pixels(dir + "/stripped.tga"), picture);
    // With --id and --tga2: those alone, the area the writer's own.
    ASSERT_EQ(tool({"convert", "--strip", "--id", "x", "--tga2", "words.tga", "own.tga"}).exit_status, 0);
    const TgaInfo own = info_of(dir + "/own.tga");
    EXPECT_EQ(std::string(own.id, own.id_bytes), "x");
    ASSERT_TRUE(own.has_extension_area);
    EXPECT_EQ(std::string(own.author), "");
    EXPECT_EQ(own.aspect_denominator, 0);
    EXPECT_EQ(std::string(own.software_id), "texturen");

    // A quarter turn makes each pixel's width its height; two give it back.
    ASSERT_EQ(tool({"convert", "--rotate", "90", "words.tga", "turned.tga"}).exit_status, 0);
    expect_words(dir + "/turned.tga", 3, 4);
    ASSERT_EQ(tool({"convert", "--rotate", "90", "--rotate", "270", "words.tga", "back.tga"}).exit_status, 0);
    expect_words(dir + "/back.tga", 4, 3);
}

// A picture whose alpha is 0 in every pixel, its colours still there, from a TGA
// file whose area vouches for its alpha and from a PNG: every form of convert
// writes a file that decodes to it, not to an opaque picture.
TEST_F(Tgatool, ConvertKeepsAWhollyTransparentPictureTransparent) {
    Bytes clear_pixels = f_picture(4);
    for (std::size_t i = 3; i < clear_pixels.size(); i += 4) clear_pixels[i] = 0;
    TgaHeader h = header(2, F_WIDTH, F_HEIGHT, 32);
    h.descriptor = 8;
    make("clear.tga", with_extension_area(tga_bytes(h, swapped(clear_pixels, 4)), texturen::detail::ATTRIBUTES_ALPHA));
    ASSERT_EQ(decoded_pixels(dir + "/clear.tga"), clear_pixels);
    std::vector<std::string> inputs = {"clear.tga"};
#if TEXTUREN_PICTURES
    // Pillow writes the PNG as it is given, rows top first.
    const Outcome pillow =
        run("/usr/bin/python3",
            {"-c",
             "import sys; from PIL import Image; Image.frombytes('RGBA', (int(sys.argv[2]), int(sys.argv[3])), "
             "open(sys.argv[1], 'rb').read()).transpose(Image.Transpose.FLIP_TOP_BOTTOM).save('clear.png')",
             make("clear.rgba", clear_pixels), std::to_string(F_WIDTH), std::to_string(F_HEIGHT)},
            dir, dir);
    ASSERT_EQ(pillow.exit_status, 0) << pillow.err;
    inputs.push_back("clear.png");
#endif
    const std::vector<std::string> forms[] = {
        {}, {"--rle"}, {"--top-left"}, {"--colour-map"}, {"--id", "x"}, {"--tga2"}, {"--strip"}, {"--strip", "--rle"},
    };
    for (const std::string& input : inputs) {
        for (const std::vector<std::string>& options : forms) {
            std::string line = input + ":";
            for (const std::string& option : options) line += " " + option;
            SCOPED_TRACE(line);
            std::vector<std::string> arguments{"convert"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            arguments.insert(arguments.end(), {input, "out.tga"});
            const Outcome outcome = tool(arguments);
            ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
            EXPECT_EQ(decoded_pixels(dir + "/out.tga"), clear_pixels);
        }
        // And to standard output.
        const Outcome piped_out = tool({"convert", "--rle", input, "-"});
        ASSERT_EQ(piped_out.exit_status, 0) << piped_out.err;
        make("piped.tga", Bytes(piped_out.out.begin(), piped_out.out.end()));
        EXPECT_EQ(decoded_pixels(dir + "/piped.tga"), clear_pixels) << input;
    }
}
