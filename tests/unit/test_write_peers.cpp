// What tga_write_as writes, in every form, read by the tools that read TGA files:
// stb_image, Pillow and ImageMagick must each decode the picture exactly, where
// they read the form right; and the run-length encoded files are no larger than
// stb_image_write's or Pillow's of the same picture.
//
// Where a tool misreads a form, the test checks the fault it knows:
// - Pillow 9.4 reads no 32-bit colour-map entries: it refuses such a file.
// - ImageMagick 6.9 reads every form right once told to apply the origin the
//   header declares (-auto-orient). Left to itself it hands out the rows in file
//   order: a bottom-first file (every form without top_first) comes out upside
//   down, a top-first one right.

#include "stb_peer.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Form {
    const char* name;
    TgaWriteOptions options;
};

TgaWriteOptions form(bool run_length, bool top_first, bool colour_map, const char* id, bool tga2) {
    TgaWriteOptions o{};
    o.run_length = run_length;
    o.top_first = top_first;
    o.colour_map = colour_map;
    o.id = id;
    o.tga2 = tga2;
    return o;
}

// Each option alone, and together.
const Form FORMS[] = {
    {"plain", form(false, false, false, nullptr, false)},
    {"run-length", form(true, false, false, nullptr, false)},
    {"top first", form(false, true, false, nullptr, false)},
    {"colour map", form(false, false, true, nullptr, false)},
    {"ID field", form(false, false, false, "written by texturen's tests", false)},
    {"TGA 2.0", form(false, false, false, nullptr, true)},
    {"run-length colour map top first", form(true, true, true, nullptr, false)},
    {"everything", form(true, true, true, "all of it", true)},
};

struct Picture {
    const char* name;
    int width, height, channels;
    int colours;   // at most this many, or 0: hundreds
    Bytes pixels;  // memory order, bottom row first
};

// Odd sides, not square; stretches of one colour among noise, so that both kinds
// of packet occur; or, with `colours`, at most that many colours.
Picture picture(const char* name, int width, int height, int channels, int colours) {
    Picture p{name, width, height, channels, colours, {}};
    const Bytes random = noise(static_cast<std::size_t>(width * height * channels), 4242u + channels);
    const Bytes palette = noise(static_cast<std::size_t>(256 * channels), 17u);
    for (int i = 0; i < width * height; ++i) {
        const int stretch = i / 9;
        for (int c = 0; c < channels; ++c) {
            std::uint8_t v;
            if (colours > 0) {
                v = palette[static_cast<std::size_t>(((i / 4) * 7 + i / width) % colours * channels + c)];
            } else {
                v = stretch % 2 ? random[static_cast<std::size_t>(stretch * 9 * channels + c)]
                                : random[static_cast<std::size_t>(i * channels + c)];
            }
            p.pixels.push_back(v);
        }
    }
    return p;
}

int run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

const char* pillow_mode(int channels) { return channels == 1 ? "L" : channels == 3 ? "RGB" : "RGBA"; }
const char* magick_map(int channels) { return channels == 1 ? "gray" : channels == 3 ? "rgb" : "rgba"; }

// The picture as a record the writer takes; the pixels stay the picture's.
TgaImage record_of(const Picture& p) {
    TgaImage image{};
    image.status = TGA_OK;
    image.bits_per_pixel = static_cast<std::uint8_t>(8 * p.channels);
    image.width = static_cast<std::int16_t>(p.width);
    image.height = static_cast<std::int16_t>(p.height);
    image.pixels = const_cast<std::uint8_t*>(p.pixels.data());
    return image;
}

const std::string PIL = "/usr/bin/python3 -c \"import sys; from PIL import Image; ";

TEST(WriterPeers, EveryFormDecodesTheSameInStbPillowAndImageMagick) {
    const Picture pictures[] = {
        picture("8-bit grey", 37, 23, 1, 0),
        picture("24-bit", 37, 23, 3, 0),
        picture("32-bit", 37, 23, 4, 0),
        picture("24-bit, 200 colours", 41, 19, 3, 200),
        picture("32-bit, 256 colours", 41, 19, 4, 256),
    };
    for (const Picture& p : pictures) {
        for (const Form& f : FORMS) {
            SCOPED_TRACE(std::string(p.name) + ", " + f.name);
            TgaImage image = record_of(p);
            const std::string dir = scratch_dir(), out = dir + "/out.tga", raw = dir + "/decoded.raw";
            const int status = tga_write_as(out.c_str(), &image, &f.options);
            const bool mapped = f.options.colour_map && p.channels > 1;
            if (mapped && p.colours == 0) {
                EXPECT_EQ(status, TGA_ERR_COLORMAP);
                continue;
            }
            ASSERT_EQ(status, TGA_OK);
            // The tools give the top row first.
            const Bytes expected = rows_reversed(p.pixels, p.width * p.channels);

            EXPECT_EQ(stb_decode(out, p.channels), expected) << "stb_image";

            const std::string pillow = PIL + "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('" +
                                       pillow_mode(p.channels) + "').tobytes())\" " + out + " " + raw;
            if (mapped && p.channels == 4) {
                EXPECT_NE(run(pillow), 0) << "Pillow now reads 32-bit colour-map entries: this test can expect it";
            } else {
                ASSERT_EQ(run(pillow), 0) << pillow;
                EXPECT_EQ(read_file(raw), expected) << "Pillow";
            }

            const std::string magick =
                std::string("/usr/bin/convert ") + out + " -auto-orient -depth 8 " + magick_map(p.channels) + ":" + raw;
            ASSERT_EQ(run(magick), 0) << magick;
            EXPECT_EQ(read_file(raw), expected) << "ImageMagick";
            // Without -auto-orient it hands out the rows in file order, whatever the
            // header declares: a bottom-first file upside down.
            const std::string as_it_reads =
                std::string("/usr/bin/convert ") + out + " -depth 8 " + magick_map(p.channels) + ":" + raw;
            ASSERT_EQ(run(as_it_reads), 0) << as_it_reads;
            EXPECT_EQ(read_file(raw), f.options.top_first ? expected : p.pixels)
                << "ImageMagick's fault is not the one this test knows";
        }
    }
}

TEST(WriterPeers, RunLengthFilesAreNoLargerThanStbsOrPillows) {
    const Picture pictures[] = {
        picture("8-bit grey", 37, 23, 1, 0),
        picture("24-bit", 37, 23, 3, 0),
        picture("32-bit", 37, 23, 4, 0),
        picture("24-bit, 200 colours", 41, 19, 3, 200),
        picture("8-bit grey, wide", 611, 9, 1, 0),
        picture("24-bit, wide", 611, 9, 3, 0),
        picture("24-bit, wide, 5 colours", 611, 9, 3, 5),
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        TgaImage image = record_of(p);
        TgaWriteOptions rle{};
        rle.run_length = true;
        std::uint8_t* bytes = nullptr;
        std::size_t ours = 0;
        ASSERT_EQ(tga_encode(&image, &rle, &bytes, &ours), TGA_OK);
        std::free(bytes);

        const Bytes top_first = rows_reversed(p.pixels, p.width * p.channels);
        EXPECT_LE(ours, stb_rle_size(top_first, p.width, p.height, p.channels)) << "stb_image_write";

        const std::string dir = scratch_dir(), in = dir + "/in.raw", out = dir + "/pillow.tga";
        write_file(in, top_first);
        const std::string save = PIL + "Image.frombytes('" + pillow_mode(p.channels) + "', (" +
                                 std::to_string(p.width) + ", " + std::to_string(p.height) +
                                 "), open(sys.argv[1], 'rb').read()).save(sys.argv[2], compression='tga_rle')\" " + in +
                                 " " + out;
        ASSERT_EQ(run(save), 0) << save;
        EXPECT_LE(ours, read_file(out).size()) << "Pillow";
    }
}

}  // namespace
