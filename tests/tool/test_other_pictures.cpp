// Pictures that are not TGA files, and TGA files as ImageMagick writes them:
// each explained, with its remedy, and the README's commands as the remedy.

#include "texturen/tga.h"
#include "tgatool_files.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the tool says to do with a picture of a format it does not read.
#if TEXTUREN_PICTURES
const char* const NOT_READ_REMEDY = "tgatool reads TGA, PNG, JPEG and WebP pictures, so save it as one of those first";
#else
const char* const NOT_READ_REMEDY = "this tgatool was built to read TGA files alone (TEXTUREN_PICTURES=OFF)";
#endif

// What people hand the tool besides TGA files, as ImageMagick writes them: each
// told by its signature, whatever its name; PNG, JPEG and WebP read by their own
// readers, with tgatool copy as the remedy, the others with the formats it
// reads; none with the noise their bytes make as a TGA header; a TGA file beside
// them as ever.
TEST_F(Tgatool, InfoTellsPicturesOfOtherFormatsByTheirSignatures) {
    const std::pair<std::string, std::string> pictures[] = {
        {"photo.png", "PNG"}, {"photo.jpg", "JPEG"}, {"photo.webp", "WebP"}, {"png-named.tga", "PNG"},
        {"photo.gif", "GIF"}, {"photo.bmp", "BMP"},  {"plain.ppm", "PPM"},   {"raw.ppm", "PPM"},
        {"photo.pgm", "PGM"}, {"photo.pbm", "PBM"},  {"plain.pbm", "PBM"},   {"photo.pam", "PAM"},
    };
    for (const auto& [name, format] : pictures) {
        std::vector<std::string> arguments = {"-size", "7x5", "gradient:orange-navy"};
        if (name.rfind("plain.", 0) == 0) arguments.push_back("-compress");
        if (name.rfind("plain.", 0) == 0) arguments.push_back("none");
        arguments.push_back(name == "png-named.tga" ? "png:" + name : name);
        convert(arguments);
    }
    // netpbm's magic numbers as ImageMagick chose them: P3, P6, P5, P4, P1, P7.
    for (const auto& [name, magic] : std::vector<std::pair<std::string, std::string>>{{"plain.ppm", "P3"},
                                                                                      {"raw.ppm", "P6"},
                                                                                      {"photo.pgm", "P5"},
                                                                                      {"photo.pbm", "P4"},
                                                                                      {"plain.pbm", "P1"},
                                                                                      {"photo.pam", "P7"}}) {
        const Bytes bytes = read_file(dir + "/" + name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), magic) << name;
    }
    make("f24.tga", f_file(3, false, false));
    // Read where the build has the picture readers.
    const auto readable = [](const std::string& format) {
        return TEXTUREN_PICTURES && (format == "PNG" || format == "JPEG" || format == "WebP");
    };

    std::vector<std::string> files = {"info"};
    std::string out, err;
    for (const auto& [name, format] : pictures) {
        files.push_back(name);
        if (readable(format)) {
            err += "tgatool: " + name + ": a " + format + " picture, not a TGA file: tgatool copy " + name +
                   " textur.tga makes one it takes\n";
            continue;
        }
        const std::string sentence = name + " is a " + format + " picture, not a TGA file: " + NOT_READ_REMEDY;
        out += name + "\n  reason           " + sentence + "\n  viewer           refuses it\n\n";
        err += "tgatool: " + sentence + "\n";
    }
    files.push_back("f24.tga");
    const Outcome info = tool(files);
    EXPECT_EQ(info.exit_status, 1);
    EXPECT_EQ(info.err, err);
    // The pictures that are read come first in the table: their reports, then the others'.
    const std::string readable_reports =
        TEXTUREN_PICTURES ? info.out.substr(0, info.out.find("photo.gif\n")) : std::string();
    for (const auto& [name, format] : pictures) {
        if (!readable(format)) continue;
        EXPECT_NE(readable_reports.find(name + "\n  format           " + format + ", "), std::string::npos)
            << readable_reports;
    }
    ASSERT_EQ(info.out.find(out + "f24.tga\n  status           0 TGA_OK"), readable_reports.size()) << info.out;

    // In JSON: the format, the same sentence as the reason, and no header fields.
    files.insert(files.begin() + 1, "--json");
    const Outcome json = tool(files);
    EXPECT_EQ(json.exit_status, 1);
    EXPECT_EQ(json.err, err);
    const std::string json_path = make("info.json", Bytes(json.out.begin(), json.out.end()));
    const std::string script = std::string(JSON_OBJECTS) +
                               "header = ['image_type', 'bits_per_pixel', 'width', 'height', 'bytes_per_pixel',\n"
                               "          'row_order', 'colour_map_type', 'colour_map_length',\n"
                               "          'colour_map_entry_bits', 'colour_map_first', 'origin', 'alpha_bits',\n"
                               "          'attributes_type']\n"
                               "for o in objects:\n"
                               "    known = [k for k in header if o[k] is not None]\n"
                               "    print(o['file'], o['format'], o['viewer_accepts'], o['remedy'], len(known),\n"
                               "          o['reason'] and o['reason'].split(':')[0])\n";
    const Outcome python =
        run("/usr/bin/python3", {"-c", script, json_path, std::to_string(files.size() - 2)}, dir, dir);
    std::string expected;
    for (const auto& [name, format] : pictures) {
        if (readable(format)) {
            expected += name + " " + format + " False tgatool copy " + name + " textur.tga makes one it takes 0 a " +
                        format + " picture, not a TGA file\n";
        } else {
            expected +=
                name + " " + format + " False None 0 " + name + " is a " + format + " picture, not a TGA file\n";
        }
    }
    expected += "f24.tga None True None 12 None\n";
    EXPECT_EQ(python.out, expected) << python.err;

    // The commands that read a picture say the same of the others, and write
    // nothing; they read the PNG, JPEG and WebP pictures.
    for (const char* command : {"copy", "grey", "convert", "reflect"}) {
        const Outcome refused = tool({command, "photo.gif", "out.tga"});
        EXPECT_EQ(refused.exit_status, 1) << command;
        EXPECT_EQ(refused.err,
                  std::string("tgatool: photo.gif is a GIF picture, not a TGA file: ") + NOT_READ_REMEDY + "\n")
            << command;
        EXPECT_FALSE(exists(dir + "/out.tga")) << command;
        for (const auto& [name, format] : pictures) {
            if (!readable(format)) continue;
            const Outcome read = tool({command, name, "out.tga"});
            EXPECT_EQ(read.exit_status, 0) << command << " " << name << ": " << read.err;
            EXPECT_TRUE(exists(dir + "/out.tga")) << command << " " << name;
            std::remove((dir + "/out.tga").c_str());
        }
    }
}

// What ImageMagick writes from a photo and from a picture with a palette: the
// refusals explained with their remedy, and tgatool copy as the remedy; or
// ImageMagick told to write what the viewer takes.
TEST_F(Tgatool, ImageMagicksFilesAreExplainedAndTheReadmeCommandMakesATexture) {
    convert({"-size", "1500x1000", "gradient:orange-navy", "-swirl", "120", "photo.jpg"});
    convert({"-size", "120x80", "plasma:fractal", "-seed", "7", "-colors", "16", "palette.gif"});
    convert({"photo.jpg", "-compress", "RLE", "rle.tga"});
    convert({"palette.gif", "palette.tga"});
    for (const char* source : {"photo.jpg", "palette.gif"}) {
        const std::string target = std::string(source) + ".tga";
        convert({source, "-auto-orient", "-resize", "1024x1024>", "-type", "TrueColor", "-compress", "none", target});
    }
    for (const char* source : {"rle.tga", "palette.tga"}) {
        const Outcome copy = tool({"copy", source, std::string("copy-of-") + source});
        EXPECT_EQ(copy.exit_status, 0) << copy.err;
    }
    int exit_status = 0;
    std::string err;
    EXPECT_EQ(json_summary({"rle.tga", "palette.tga", "photo.jpg.tga", "palette.gif.tga", "copy-of-rle.tga",
                            "copy-of-palette.tga"},
                           &exit_status, &err),
              std::string("rle.tga -1 TGA_ERR_TYPE False 10 24 1500 1000 3 bottom-up | the viewer takes "
                          "uncompressed files only, and this one is run-length encoded | ") +
                  tga_status_text(TGA_ERR_TYPE) +
                  " | tgatool copy rle.tga textur.tga makes one it takes\n"
                  "palette.tga -3 TGA_ERR_COLORMAP False 1 8 120 80 1 bottom-up | the viewer takes true-colour "
                  "and grey-scale files only, and this one is colour-mapped | " +
                  tga_status_text(TGA_ERR_COLORMAP) +
                  " | tgatool copy palette.tga textur.tga makes one it takes\n"
                  "photo.jpg.tga 0 TGA_OK True 2 24 1024 683 3 top-down | None | " +
                  tga_status_text(TGA_OK) +
                  " | None\n"
                  "palette.gif.tga 0 TGA_OK True 2 24 120 80 3 top-down | None | " +
                  tga_status_text(TGA_OK) +
                  " | None\n"
                  "copy-of-rle.tga 0 TGA_OK True 2 24 1500 1000 3 bottom-up | None | " +
                  tga_status_text(TGA_OK) +
                  " | None\n"
                  "copy-of-palette.tga 0 TGA_OK True 2 24 120 80 3 bottom-up | None | " +
                  tga_status_text(TGA_OK) + " | None\n");
    EXPECT_EQ(exit_status, 1);
    EXPECT_EQ(err,
              "tgatool: rle.tga: the viewer takes uncompressed files only, and this one is run-length "
              "encoded: tgatool copy rle.tga textur.tga makes one it takes\n"
              "tgatool: palette.tga: the viewer takes true-colour and grey-scale files only, and this one is "
              "colour-mapped: tgatool copy palette.tga textur.tga makes one it takes\n");
    // The copy holds the picture as the file declares it, as ImageMagick's
    // -compress none file of the same picture does (both bottom row first).
    convert({"palette.gif", "-type", "TrueColor", "-compress", "none", "-orient", "BottomLeft", "plain.tga"});
    TgaImage* copied = tga_load((dir + "/copy-of-palette.tga").c_str());
    TgaImage* plain = tga_load((dir + "/plain.tga").c_str());
    ASSERT_EQ(copied->status, TGA_OK);
    ASSERT_EQ(plain->status, TGA_OK);
    EXPECT_EQ(Bytes(copied->pixels, copied->pixels + 120 * 80 * 3), Bytes(plain->pixels, plain->pixels + 120 * 80 * 3));
    tga_free(copied);
    tga_free(plain);
}

}  // namespace
