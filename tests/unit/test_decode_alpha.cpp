// The decoder's alpha: what a TGA 2.0 extension area says of it against the
// descriptor's count, premultiplied colours divided out into straight alpha,
// and a picture of alpha 0 everywhere given opaque; tga_load keeping the bytes.

#include "decode_fixture.h"
#include "decode_forms.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// What the result is without the alpha: R, G, B, or the grey alone.
Pixels opaque(const Pixels& pixels, bool grey) {
    Pixels out;
    for (const Bytes& p : pixels) out.push_back(grey ? Bytes{p[0]} : Bytes(p.begin(), p.begin() + 3));
    return out;
}

Pixels with_alpha(Pixels pixels, std::uint8_t alpha) {
    for (Bytes& p : pixels) p[3] = alpha;
    return pixels;
}

// Straight alpha from premultiplied: each colour times 255 over its alpha,
// rounded half up, at most 255; a pixel of alpha 0 as it is.
std::uint8_t straight(int colour, int alpha) {
    const int value = (colour * 255 + alpha / 2) / alpha;
    return static_cast<std::uint8_t>(value < 255 ? value : 255);
}

Pixels straight(Pixels pixels) {
    for (Bytes& p : pixels) {
        if (p[3] == 0) continue;
        for (int c = 0; c < 3; ++c) p[static_cast<std::size_t>(c)] = straight(p[static_cast<std::size_t>(c)], p[3]);
    }
    return pixels;
}

// The form with the alpha of every pixel 0, in its file and in its result.
Form alpha_cleared(Form f) {
    const bool mapped = f.type == 1;
    const int bits = mapped ? f.map_header.colour_map_bits : f.bits;
    // The alpha is a 16-bit value's top bit, or a byte of its own: the last of
    // the pixel or map entry.
    const std::uint8_t keep = bits == 16 && f.type != 3 ? 0x7f : 0;
    if (mapped) {
        const std::size_t entry = static_cast<std::size_t>(bits) / 8;
        for (std::size_t at = entry - 1; at < f.map.size(); at += entry) f.map[at] &= keep;
    } else {
        for (Bytes& p : f.stored) p.back() &= keep;
    }
    f.result = with_alpha(f.result, 0);
    return f;
}

Form with_alpha_bits(Form f, std::uint8_t alpha_bits) {
    f.alpha_bits = alpha_bits;
    return f;
}

// Every form whose pixels carry an alpha; `counted` when the descriptor counts
// alpha bits.
struct AlphaForm {
    const char* name;
    Form form;
    bool counted;
    bool grey;
};

std::vector<AlphaForm> alpha_forms() {
    return {
        {"32-bit, 8 alpha bits counted", true_colour(32, 8), true, false},
        {"32-bit, none counted", true_colour(32, 0), false, false},
        {"16-bit with its alpha bit", true_colour(16, 1), true, false},
        {"grey and alpha, none counted", grey(16), false, true},
        {"grey and alpha, 8 counted", with_alpha_bits(grey(16), 8), true, true},
        {"32-bit map, 8 counted", mapped(8, 32, 0, 16, 8), true, false},
        {"32-bit map, none counted", mapped(8, 32, 0, 16, 0), false, false},
        {"16-bit map with its alpha bit", mapped(16, 16, 2, 16, 1), true, false},
    };
}

// Attributes type 1 and 2 (undefined alpha) make the result opaque; 0 (no
// alpha) too, unless the descriptor counts alpha bits, whose count wins, as
// Pillow, ImageMagick and stb_image keep such files' alpha; 3 keeps the alpha;
// 4 keeps it straight. An area the footer points at past the file's end is none.
TEST_F(Decoder, ExtensionAreaHasItsSayOnTheAlpha) {
    for (const AlphaForm& c : alpha_forms()) {
        for (bool rle : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rle ? ", run-length encoded" : ""));
            const Bytes file = file_of(c.form, TOP_FIRST, rle);
            const Pixels without = opaque(c.form.result, c.grey);
            const int without_bits = c.grey ? 8 : 24;
            struct Case {
                std::uint8_t attributes;
                bool kept;
            } cases[] = {{0, c.counted}, {1, false}, {2, false}, {3, true}, {5, true}};
            for (const Case& a : cases) {
                SCOPED_TRACE(int(a.attributes));
                if (a.kept) {
                    expect_picture(with_extension(file, a.attributes), c.form.result, 32);
                } else {
                    expect_picture(with_extension(file, a.attributes), without, without_bits);
                }
            }
            expect_picture(with_extension(file, 4), straight(c.form.result), 32);
            expect_picture(with_extension(file, 0, 1000), c.form.result, 32);
        }
    }
    // An opaque file stays as it is, whatever the extension area says.
    const Form rgb = true_colour(24, 0);
    for (std::uint8_t attributes : {0, 3, 4}) {
        expect_picture(with_extension(file_of(rgb, 0, false), attributes), rgb.result, 24);
    }
}

// Every colour and alpha: a 256 x 256 picture whose column is the colour and
// whose row the alpha, each channel a different function of them, uncompressed
// and run-length encoded.
TEST_F(Decoder, PremultipliedColoursAreDividedOutForEveryColourAndAlpha) {
    constexpr int SIDE = 256;
    Bytes stored;
    Pixels expected;
    for (int alpha = 0; alpha < SIDE; ++alpha) {
        for (int colour = 0; colour < SIDE; ++colour) {
            const auto r = static_cast<std::uint8_t>(colour), g = static_cast<std::uint8_t>(255 - colour),
                       b = static_cast<std::uint8_t>((colour * 7 + alpha) % 256), a = static_cast<std::uint8_t>(alpha);
            stored.insert(stored.end(), {b, g, r, a});
            expected.push_back(alpha == 0 ? Bytes{r, g, b, a}
                                          : Bytes{straight(r, alpha), straight(g, alpha), straight(b, alpha), a});
        }
    }
    TgaHeader h = header(2, SIDE, SIDE, 32);
    h.descriptor = 8;
    expect_picture(with_extension(tga_bytes(h, stored), 4), expected, 32, SIDE, SIDE);
    h.image_type = 10;
    expect_picture(with_extension(tga_bytes(h, rle_packets(stored, 4)), 4), expected, 32, SIDE, SIDE);
}

// Alpha 0 in every pixel is given opaque, unless an extension area calls that
// alpha useful (3, or 4, premultiplied, where alpha 0 keeps its colours).
TEST_F(Decoder, AlphaZeroEverywhereIsOpaqueUnlessAnAreaVouchesForIt) {
    for (const AlphaForm& c : alpha_forms()) {
        const Form cleared = alpha_cleared(c.form);
        for (std::uint8_t origin : {std::uint8_t{0}, std::uint8_t(TOP_FIRST | RIGHT_TO_LEFT)}) {
            for (bool rle : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", descriptor " + std::to_string(origin) +
                             (rle ? ", run-length encoded" : ""));
                const Bytes file = file_of(cleared, origin, rle);
                const Pixels shown = with_alpha(cleared.result, 255);
                expect_picture(file, shown, 32);
                expect_picture(with_extension(file, 5), shown, 32);
                if (c.counted) expect_picture(with_extension(file, 0), shown, 32);
                expect_picture(with_extension(file, 3), cleared.result, 32);
                expect_picture(with_extension(file, 4), cleared.result, 32);
            }
        }
    }
}

// One alpha above 0 anywhere keeps the picture's alpha as it is: before, at and
// after the ends of the blocks a look at the alpha may take, and in the last
// pixel. Colours of every value around alpha bytes of 0 are no alpha.
TEST_F(Decoder, OneAlphaAboveZeroAnywhereKeepsTheAlpha) {
    constexpr int WIDTH = 67, HEIGHT = 3;
    Pixels pixels;
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        pixels.push_back({static_cast<std::uint8_t>(i + 1), 255, static_cast<std::uint8_t>(200 - i), 0});
    }
    TgaHeader h = header(2, WIDTH, HEIGHT, 32);
    h.descriptor = 8;
    auto file = [&](const Pixels& picture) {
        Bytes stored;
        for (const Bytes& p : picture) stored.insert(stored.end(), {p[2], p[1], p[0], p[3]});
        return tga_bytes(h, stored);
    };
    expect_picture(file(pixels), with_alpha(pixels, 255), 32, WIDTH, HEIGHT);
    for (int at : {0, 1, 31, 32, 63, 64, 65, 127, 128, 191, 192, WIDTH * HEIGHT - 1}) {
        SCOPED_TRACE(at);
        Pixels one = pixels;
        one[static_cast<std::size_t>(at)][3] = 1;
        expect_picture(file(one), one, 32, WIDTH, HEIGHT);
    }
}

// tga_load, the viewer's reader, keeps every byte as the file holds it, alpha 0
// and premultiplied colours among them.
TEST_F(Decoder, ReaderKeepsTheAlphaBytesAsTheyAre) {
    const Form cleared = alpha_cleared(true_colour(32, 8));
    for (std::uint8_t attributes : {0, 4}) {
        SCOPED_TRACE(int(attributes));
        write_file(path, with_extension(file_of(cleared, 0, false), attributes));
        Loaded loaded{tga_load(path.c_str())};
        ASSERT_EQ(loaded.image->status, TGA_OK);
        const Bytes expected = joined(cleared.result);
        EXPECT_EQ(Bytes(loaded.image->pixels, loaded.image->pixels + expected.size()), expected);
    }
}

}  // namespace
