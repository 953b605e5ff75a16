// tgatool convert --flip, --flop and --rotate: where each pixel goes as the
// picture is seen, turns one after another, turns with every other form, and
// ImageMagick's turns of the same picture.

#include "texturen/tga.h"
#include "tgatool_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A picture as it is seen, top row first, one letter a pixel.
using Seen = std::vector<std::string>;

// 5 x 3: odd, not square, and every pixel its own.
const Seen LETTERS = {"abcde", "fghij", "klmno"};

// The pixel of `letter`: grey the letter's code; in colour R the code and G, B
// (and A) others, so that a channel swap shows.
Bytes pixel_of(char letter, int bytes_per_pixel) {
    const auto c = static_cast<std::uint8_t>(letter);
    if (bytes_per_pixel == 1) return {c};
    Bytes pixel = {c, static_cast<std::uint8_t>(c + 100), static_cast<std::uint8_t>(255 - c)};
    if (bytes_per_pixel == 4) pixel.push_back(static_cast<std::uint8_t>(c - 90));
    return pixel;
}

// `seen` in memory: rows bottom first, R, G, B (A).
Bytes pixels_of(const Seen& seen, int bytes_per_pixel) {
    Bytes out;
    for (auto row = seen.rbegin(); row != seen.rend(); ++row) {
        for (const char letter : *row) {
            const Bytes pixel = pixel_of(letter, bytes_per_pixel);
            out.insert(out.end(), pixel.begin(), pixel.end());
        }
    }
    return out;
}

int width_of(const Seen& seen) { return static_cast<int>(seen[0].size()); }
int height_of(const Seen& seen) { return static_cast<int>(seen.size()); }

// `seen` as an uncompressed file, its rows top first when `top_first`.
Bytes file_of(const Seen& seen, int bytes_per_pixel, bool top_first) {
    TgaHeader h = header(bytes_per_pixel == 1 ? 3 : 2, width_of(seen), height_of(seen),
                         static_cast<std::uint8_t>(8 * bytes_per_pixel));
    Bytes pixels = swapped(pixels_of(seen, bytes_per_pixel), bytes_per_pixel);
    if (top_first) {
        h.descriptor = TGA_DESCRIPTOR_TOP_FIRST;
        pixels = rows_reversed(pixels, width_of(seen) * bytes_per_pixel);
    }
    return tga_bytes(h, pixels);
}

// The file at `path` as its decoder shows it, in letters; a pixel that is no
// letter's (a channel moved) is '?', a refused file or another depth no rows.
Seen seen_in(const std::string& path, int bytes_per_pixel) {
    TgaImage* image = tga_decode(path.c_str());
    Seen seen;
    if (image->status == TGA_OK && image->bits_per_pixel == 8 * bytes_per_pixel) {
        const int width = image->width, height = image->height;
        seen.assign(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '?'));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* pixel = image->pixels + (static_cast<std::size_t>(y) * width + x) * bytes_per_pixel;
                const char letter = static_cast<char>(pixel[0]);
                if (Bytes(pixel, pixel + bytes_per_pixel) == pixel_of(letter, bytes_per_pixel))
                    seen[static_cast<std::size_t>(height - 1 - y)][static_cast<std::size_t>(x)] = letter;
            }
        }
    }
    tga_free(image);
    return seen;
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += word + " ";
    return line;
}

struct TurnCase {
    std::vector<std::string> options;
    Seen expected;
};

// LETTERS turned a half turn, which several cases reach in other ways.
const Seen HALF_TURNED = {"onmlk", "jihgf", "edcba"};

class Turning : public Tgatool {
protected:
    // Each case's options on LETTERS at every depth, from files of either row order.
    void expect_seen(const std::vector<TurnCase>& cases) {
        for (const int bytes_per_pixel : {1, 3, 4}) {
            for (const bool top_first : {false, true}) {
                make("in.tga", file_of(LETTERS, bytes_per_pixel, top_first));
                for (const TurnCase& c : cases) {
                    SCOPED_TRACE(std::to_string(8 * bytes_per_pixel) + " bits" + (top_first ? ", top first: " : ": ") +
                                 joined(c.options));
                    std::vector<std::string> arguments{"convert"};
                    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
                    arguments.insert(arguments.end(), {"in.tga", "out.tga"});
                    const Outcome outcome = tool(arguments);
                    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
                    EXPECT_EQ(outcome.out + outcome.err, "");
                    EXPECT_EQ(seen_in(dir + "/out.tga", bytes_per_pixel), c.expected);
                }
            }
        }
    }
};

}  // namespace

// Each turn alone, and two in either order, worked out by hand: the picture as
// it is seen, whatever the file's row order.
TEST_F(Turning, EachTurnMovesEveryPixelWhereItIsSeenToGo) {
    expect_seen({
        {{}, LETTERS},
        {{"--flip"}, {"klmno", "fghij", "abcde"}},
        {{"--flop"}, {"edcba", "jihgf", "onmlk"}},
        {{"--rotate", "90"}, {"kfa", "lgb", "mhc", "nid", "oje"}},
        {{"--rotate=180"}, HALF_TURNED},
        {{"--rotate", "270"}, {"ejo", "din", "chm", "bgl", "afk"}},
        // In the order given: flipped, then rotated, the picture is mirrored
        // about its diagonal; rotated, then flipped, about the other one.
        {{"--flip", "--rotate", "90"}, {"afk", "bgl", "chm", "din", "ejo"}},
        {{"--rotate", "90", "--flip"}, {"oje", "nid", "mhc", "lgb", "kfa"}},
    });
}

TEST_F(Turning, TurnsUndoAndMakeEachOther) {
    expect_seen({
        {{"--flip", "--flip"}, LETTERS},
        {{"--flop", "--flop"}, LETTERS},
        {{"--rotate", "90", "--rotate", "90", "--rotate", "90", "--rotate", "90"}, LETTERS},
        {{"--rotate", "90", "--rotate", "270"}, LETTERS},
        {{"--rotate", "270", "--rotate", "90"}, LETTERS},
        {{"--rotate", "180", "--rotate", "180"}, LETTERS},
        {{"--flop", "--flip"}, HALF_TURNED},
        {{"--flip", "--flop"}, HALF_TURNED},
        {{"--rotate", "90", "--rotate", "90"}, HALF_TURNED},
    });
}

// With every other form, before the options or among them: the turned picture
// comes back from the decoder, and the file is what tga_encode writes of it.
TEST_F(Turning, TurnsGoWithEveryOtherForm) {
    const struct {
        std::vector<std::string> options;
        TgaWriteOptions form;
    } forms[] = {
        {{"--rle"}, {true, false, false, nullptr, false}},
        {{"--top-left"}, {false, true, false, nullptr, false}},
        {{"--colour-map"}, {false, false, true, nullptr, false}},
        {{"--id", "turned"}, {false, false, false, "turned", false}},
        {{"--tga2"}, {false, false, false, nullptr, true}},
        {{"--rle", "--top-left", "--colour-map", "--id", "all", "--tga2"}, {true, true, true, "all", true}},
    };
    const TurnCase turns[] = {
        {{"--flip"}, {"klmno", "fghij", "abcde"}},
        {{"--rotate", "90"}, {"kfa", "lgb", "mhc", "nid", "oje"}},
        {{"--flop", "--rotate", "270"}, {"afk", "bgl", "chm", "din", "ejo"}},
    };
    for (const int bytes_per_pixel : {1, 3, 4}) {
        make("in.tga", file_of(LETTERS, bytes_per_pixel, false));
        for (const TurnCase& turn : turns) {
            for (const auto& form : forms) {
                for (const bool turn_first : {true, false}) {
                    std::vector<std::string> arguments{"convert"};
                    const auto& first = turn_first ? turn.options : form.options;
                    const auto& second = turn_first ? form.options : turn.options;
                    arguments.insert(arguments.end(), first.begin(), first.end());
                    arguments.insert(arguments.end(), second.begin(), second.end());
                    arguments.insert(arguments.end(), {"in.tga", "out.tga"});
                    SCOPED_TRACE(std::to_string(8 * bytes_per_pixel) + " bits: " + joined(arguments));
                    const Outcome outcome = tool(arguments);
                    ASSERT_EQ(outcome.exit_status, 0) << outcome.err;
                    EXPECT_EQ(seen_in(dir + "/out.tga", bytes_per_pixel), turn.expected);
                    Bytes pixels = pixels_of(turn.expected, bytes_per_pixel);
                    const TgaImage turned{TGA_OK,
                                          static_cast<std::uint8_t>(bytes_per_pixel == 1 ? 3 : 2),
                                          static_cast<std::uint8_t>(8 * bytes_per_pixel),
                                          static_cast<std::int16_t>(width_of(turn.expected)),
                                          static_cast<std::int16_t>(height_of(turn.expected)),
                                          pixels.data(),
                                          {}};
                    std::uint8_t* bytes = nullptr;
                    std::size_t size = 0;
                    ASSERT_EQ(tga_encode(&turned, &form.form, &bytes, &size), TGA_OK);
                    EXPECT_EQ(read_file(dir + "/out.tga"), Bytes(bytes, bytes + size));
                    std::free(bytes);
                }
            }
        }
    }
}

// Pictures larger than the pieces the turns work in (tiles of a quarter turn,
// the buffer a flip exchanges rows through) and not a whole number of them,
// against where each pixel goes: seen (x, y), y counted from the top, goes to
// the place the table names in the turned picture, whose sides a quarter turn
// swaps.
TEST_F(Turning, LargePicturesTurnPixelByPixel) {
    enum Kind { FLIP, FLOP, ROTATE_90, ROTATE_180, ROTATE_270 };
    const struct {
        std::vector<std::string> options;
        Kind kind;
    } turns[] = {
        {{"--flip"}, FLIP},
        {{"--flop"}, FLOP},
        {{"--rotate", "90"}, ROTATE_90},
        {{"--rotate", "180"}, ROTATE_180},
        {{"--rotate", "270"}, ROTATE_270},
    };
    const struct { int width, height; } sizes[] = {{77, 45}, {1501, 3}, {3, 1501}};
    for (const auto& size : sizes) {
        for (const int bytes_per_pixel : {1, 3, 4}) {
            const int w = size.width, h = size.height;
            const Bytes pixels = noise(static_cast<std::size_t>(w * h * bytes_per_pixel), 11);
            TgaHeader in_header =
                header(bytes_per_pixel == 1 ? 3 : 2, w, h, static_cast<std::uint8_t>(8 * bytes_per_pixel));
            in_header.descriptor = TGA_DESCRIPTOR_TOP_FIRST;  // rows as seen, the table's y
            make("in.tga", tga_bytes(in_header, swapped(pixels, bytes_per_pixel)));
            for (const auto& turn : turns) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", " +
                             std::to_string(8 * bytes_per_pixel) + " bits: " + joined(turn.options));
                const bool quarter = turn.kind == ROTATE_90 || turn.kind == ROTATE_270;
                const int turned_width = quarter ? h : w, turned_height = quarter ? w : h;
                Bytes expected(pixels.size());
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        const int to[][2] = {
                            {x, h - 1 - y}, {w - 1 - x, y}, {h - 1 - y, x}, {w - 1 - x, h - 1 - y}, {y, w - 1 - x}};
                        const int to_x = to[turn.kind][0], to_y = to[turn.kind][1];
                        // Memory holds the rows bottom first.
                        const std::size_t at =
                            (static_cast<std::size_t>(turned_height - 1 - to_y) * turned_width + to_x) *
                            bytes_per_pixel;
                        const std::size_t from = (static_cast<std::size_t>(y) * w + x) * bytes_per_pixel;
                        for (int c = 0; c < bytes_per_pixel; ++c) expected[at + c] = pixels[from + c];
                    }
                }
                std::vector<std::string> arguments{"convert"};
                arguments.insert(arguments.end(), turn.options.begin(), turn.options.end());
                arguments.insert(arguments.end(), {"in.tga", "out.tga"});
                ASSERT_EQ(tool(arguments).exit_status, 0);
                TgaImage* image = tga_decode((dir + "/out.tga").c_str());
                ASSERT_EQ(image->status, TGA_OK);
                EXPECT_EQ(image->width, turned_width);
                EXPECT_EQ(image->height, turned_height);
                EXPECT_EQ(Bytes(image->pixels, image->pixels + expected.size()), expected);
                tga_free(image);
            }
        }
    }
}

// ImageMagick 6 writes a TGA file's rows top first but declares them bottom
// first, so every file it writes is upside down: --flip mends it, and each of
// ImageMagick's turns, mended, is tgatool's turn of the same picture.
TEST_F(Turning, MendsAndTurnsAsImageMagick) {
    std::string ppm = "P6\n5 3\n255\n";
    for (const std::string& row : LETTERS) {
        for (const char letter : row) {
            const Bytes pixel = pixel_of(letter, 3);
            ppm.append(pixel.begin(), pixel.end());
        }
    }
    make("letters.ppm", Bytes(ppm.begin(), ppm.end()));
    convert({"letters.ppm", "upside-down.tga"});
    ASSERT_EQ(seen_in(dir + "/upside-down.tga", 3), Seen({"klmno", "fghij", "abcde"}));
    ASSERT_EQ(tool({"convert", "--flip", "upside-down.tga", "right.tga"}).exit_status, 0);
    EXPECT_EQ(seen_in(dir + "/right.tga", 3), LETTERS);

    make("letters.tga", file_of(LETTERS, 3, false));
    const std::vector<std::string> turns[] = {
        {"-flip"}, {"-flop"}, {"-rotate", "90"}, {"-rotate", "180"}, {"-rotate", "270"},
    };
    for (const std::vector<std::string>& turn : turns) {
        SCOPED_TRACE(joined(turn));
        std::vector<std::string> magick{"letters.ppm"};
        magick.insert(magick.end(), turn.begin(), turn.end());
        magick.push_back("magick.tga");
        convert(magick);
        ASSERT_EQ(tool({"convert", "--flip", "magick.tga", "mended.tga"}).exit_status, 0);
        std::vector<std::string> ours{"convert", "-" + turn[0]};
        ours.insert(ours.end(), turn.begin() + 1, turn.end());
        ours.insert(ours.end(), {"letters.tga", "ours.tga"});
        ASSERT_EQ(tool(ours).exit_status, 0);
        EXPECT_EQ(seen_in(dir + "/ours.tga", 3), seen_in(dir + "/mended.tga", 3));
    }
}

TEST_F(Turning, RefusesARotationOtherThanAQuarterHalfOrThreeQuarterTurn) {
    make("in.tga", file_of(LETTERS, 3, false));
    for (const char* degrees : {"45", "0", "360", "-90", "90.0", "+90", " 90", "", "ninety"}) {
        SCOPED_TRACE(std::string("'") + degrees + "'");
        const Outcome outcome = tool({"convert", "--flip", "--rotate", degrees, "in.tga", "out.tga"});
        EXPECT_EQ(outcome.exit_status, 2);
        EXPECT_EQ(outcome.err,
                  std::string("tgatool: convert: --rotate takes 90, 180 or 270 (degrees clockwise), not '") + degrees +
                      "'\nUsage: tgatool convert [OPTIONS] IN OUT ('tgatool convert --help' tells more)\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(exists(dir + "/out.tga"));
    }
    const Outcome no_value = tool({"convert", "in.tga", "out.tga", "--rotate"});
    EXPECT_EQ(no_value.exit_status, 2);
    EXPECT_EQ(no_value.err.rfind("tgatool: convert: --rotate needs a value\n", 0), 0u) << no_value.err;
    EXPECT_FALSE(exists(dir + "/out.tga"));
    // Turned in place: the turned picture replaces the file.
    ASSERT_EQ(tool({"convert", "--rotate", "90", "in.tga", "in.tga"}).exit_status, 0);
    EXPECT_EQ(seen_in(dir + "/in.tga", 3), Seen({"kfa", "lgb", "mhc", "nid", "oje"}));
}
