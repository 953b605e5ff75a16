// The colour map's look-up in every form of the kernels: the AVX-512 VBMI one on
// its own, at every length around its 64 indices a register, and the decoder's
// colour-mapped files in each form giving the same pixels, byte for byte, for
// maps of 2 to 256 entries of 15, 16, 24 and 32 bits, uncompressed and run-length
// encoded, and refusing an index beyond the map alike.

#include "decode_forms.h"
#include "exact_bytes.h"
#include "plain_loops.h"
#include "simd/colour_map_lookup.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

using namespace texturen::detail;

namespace {

struct Map {
    int first, length;
};
// Two entries; sixteen; all but index 0; all 256; and one that starts at 200 and
// runs past the last 8-bit index.
constexpr Map MAPS[] = {{0, 2}, {0, 16}, {1, 255}, {0, 256}, {200, 100}};

// The indices an 8-bit index can reach in the map.
int reach(const Map& m) { return 256 - m.first < m.length ? 256 - m.first : m.length; }

// Indices into `m`, in runs of a few now and then (which the run-length files
// make into run packets) between stretches of noise.
Bytes indices_into(const Map& m, std::size_t count, std::uint32_t seed) {
    Bytes out = noise(count, seed);
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = k % 11 < 4 && k > 0 ? out[k - 1] : static_cast<std::uint8_t>(m.first + out[k] % reach(m));
    }
    return out;
}

#if TEXTUREN_HAVE_VBMI_FORMS
// Planes and result pixels worked out here, channel by channel, from a table of
// R, G, B, A entries.
TEST(ColourMapLookUp, VbmiFormAtEveryLengthAroundItsRegisters) {
    LoopForm form(Kernels::vbmi);
    if (!use_vbmi()) GTEST_SKIP() << "no AVX-512 VBMI on this processor";
    for (const Map& m : MAPS) {
        const Bytes entries = noise(4 * static_cast<std::size_t>(m.length), static_cast<std::uint32_t>(m.length));
        std::uint8_t planes[PLANE_BYTES];
        make_colour_planes(planes, entries.data(), static_cast<std::uint32_t>(m.first),
                           static_cast<std::uint32_t>(m.length));
        for (int out_bytes : {3, 4}) {
            for (int count : {0, 1, 2, 7, 8, 21, 63, 64, 65, 127, 128, 129, 191, 192, 193, 255, 256, 257}) {
                SCOPED_TRACE("map " + std::to_string(m.first) + " + " + std::to_string(m.length) + ", " +
                             std::to_string(out_bytes) + " bytes, " + std::to_string(count) + " indices");
                const Bytes indices =
                    indices_into(m, static_cast<std::size_t>(count), static_cast<std::uint32_t>(count));
                Bytes expected;
                for (std::uint8_t index : indices) {
                    const auto at = entries.begin() + 4 * (index - m.first);
                    expected.insert(expected.end(), at, at + out_bytes);
                }
                const Exact from(indices, 0);
                Exact to(Bytes(expected.size()), 0);
                ASSERT_TRUE(look_up_planes(to.data, from.data, count, planes, static_cast<std::uint32_t>(m.first),
                                           static_cast<std::uint32_t>(m.length), out_bytes));
                EXPECT_EQ(Bytes(to.data, to.data + expected.size()), expected);

                // One index beyond the map, first or last: refused, nothing written.
                if (reach(m) == 256 || count == 0) continue;
                for (std::size_t at : {std::size_t{0}, indices.size() - 1}) {
                    Bytes outside = indices;
                    outside[at] = static_cast<std::uint8_t>(m.first > 0 ? m.first - 1 : m.first + m.length);
                    const Exact bad(outside, 0);
                    Exact untouched(Bytes(expected.size(), 0x5a), 0);
                    EXPECT_FALSE(look_up_planes(untouched.data, bad.data, count, planes,
                                                static_cast<std::uint32_t>(m.first),
                                                static_cast<std::uint32_t>(m.length), out_bytes));
                    EXPECT_EQ(Bytes(untouched.data, untouched.data + expected.size()), Bytes(expected.size(), 0x5a));
                }
            }
        }
    }
}

#endif

// A map's entries as the file stores them, and as the result's pixels.
struct StoredMap {
    Bytes stored;
    Pixels result;
};

StoredMap map_of(const Map& m, int entry_bits) {
    StoredMap out;
    const Bytes values = noise(4 * static_cast<std::size_t>(m.length), static_cast<std::uint32_t>(entry_bits));
    for (int e = 0; e < m.length; ++e) {
        const std::uint8_t* v = values.data() + 4 * e;
        if (entry_bits == 24 || entry_bits == 32) {
            // B, G, R (A) in the file; every odd entry's alpha above 0, so that a
            // picture is never wholly transparent.
            const auto alpha = static_cast<std::uint8_t>(e % 2 ? v[3] | 1 : v[3]);
            out.stored.insert(out.stored.end(), {v[0], v[1], v[2]});
            out.result.push_back({v[2], v[1], v[0]});
            if (entry_bits == 32) {
                out.stored.push_back(alpha);
                out.result.back().push_back(alpha);
            }
        } else {
            // The top bit (alpha, at 16 bits) set in the odd entries.
            const auto value = static_cast<std::uint16_t>(((v[0] | v[1] << 8) & 0x7fff) | (e % 2 ? 0x8000 : 0));
            const Bytes stored = le16(value);
            out.stored.insert(out.stored.end(), stored.begin(), stored.end());
            out.result.push_back(from_15(value, entry_bits == 16));
        }
    }
    return out;
}

// Every width the look-up splits differently (one register, one and a pixel, a
// 128-pixel raw packet and one more...), three rows, two origins; each file in
// every form gives the pixels worked out from its map.
TEST(ColourMapLookUp, DecodedFilesAlikeInEveryForm) {
    for (const Map& m : MAPS) {
        for (int entry_bits : {15, 16, 24, 32}) {
            const StoredMap map = map_of(m, entry_bits);
            const int result_bits = entry_bits == 15 || entry_bits == 24 ? 24 : 32;
            for (int width : {1, 7, 63, 64, 65, 127, 128, 129, 193}) {
                constexpr int HEIGHT = 3;
                const Bytes indices = indices_into(m, static_cast<std::size_t>(width) * HEIGHT,
                                                   static_cast<std::uint32_t>(width + entry_bits));
                Pixels result, index_pixels;
                for (std::uint8_t index : indices) {
                    result.push_back(map.result[static_cast<std::size_t>(index - m.first)]);
                    index_pixels.push_back({index});
                }
                // A picture whose alpha is 0 in every pixel is given opaque.
                if (result_bits == 32 &&
                    std::all_of(result.begin(), result.end(), [](const Bytes& pixel) { return pixel[3] == 0; }))
                    for (Bytes& pixel : result) pixel[3] = 255;
                for (std::uint8_t origin : {std::uint8_t{0}, static_cast<std::uint8_t>(TOP_FIRST | RIGHT_TO_LEFT)}) {
                    for (bool run_length : {false, true}) {
                        TgaHeader h = header(run_length ? 9 : 1, width, HEIGHT, 8);
                        h.colour_map_type = 1;
                        h.colour_map_first = static_cast<std::uint16_t>(m.first);
                        h.colour_map_length = static_cast<std::uint16_t>(m.length);
                        h.colour_map_bits = static_cast<std::uint8_t>(entry_bits);
                        h.descriptor = static_cast<std::uint8_t>(origin | (entry_bits == 32 ? 8 : entry_bits == 16));
                        const Pixels stored = file_order(index_pixels, width, HEIGHT, origin);
                        Bytes rest = map.stored;
                        const Bytes data = run_length ? run_length_bytes(stored) : joined(stored);
                        rest.insert(rest.end(), data.begin(), data.end());
                        const Bytes file = tga_bytes(h, rest);
                        for (Kernels kernels : LOOP_FORMS) {
                            LoopForm form(kernels);
                            SCOPED_TRACE("map " + std::to_string(m.first) + " + " + std::to_string(m.length) + " of " +
                                         std::to_string(entry_bits) + " bits, " + std::to_string(width) +
                                         " wide, descriptor " + std::to_string(origin) +
                                         (run_length ? ", run-length, " : ", ") + loop_form_name(kernels));
                            TgaImage* image = tga_decode_memory(file.data(), file.size());
                            ASSERT_NE(image, nullptr);
                            EXPECT_EQ(image->status, TGA_OK);
                            EXPECT_EQ(image->bits_per_pixel, result_bits);
                            const Bytes expected = joined(result);
                            if (image->pixels) {
                                EXPECT_EQ(Bytes(image->pixels, image->pixels + expected.size()), expected);
                            }
                            tga_free(image);
                        }
                    }
                }
            }
        }
    }
}

// An index beyond the map, in the first row or the last, in a raw stretch or a
// run: refused as today, in every form.
TEST(ColourMapLookUp, IndexBeyondTheMapRefusedInEveryForm) {
    constexpr int WIDTH = 129, HEIGHT = 3;
    for (const Map& m : MAPS) {
        if (reach(m) == 256) continue;  // every 8-bit index is in the map
        const StoredMap map = map_of(m, 24);
        const auto beyond = static_cast<std::uint8_t>(m.first > 0 ? m.first - 1 : m.first + m.length);
        for (std::size_t at : {std::size_t{0}, std::size_t{70}, std::size_t{WIDTH * HEIGHT - 1}}) {
            for (bool run_length : {false, true}) {
                Bytes indices = indices_into(m, WIDTH * HEIGHT, 9);
                indices[at] = beyond;
                Pixels index_pixels;
                for (std::uint8_t index : indices) index_pixels.push_back({index});
                TgaHeader h = header(run_length ? 9 : 1, WIDTH, HEIGHT, 8);
                h.colour_map_type = 1;
                h.colour_map_first = static_cast<std::uint16_t>(m.first);
                h.colour_map_length = static_cast<std::uint16_t>(m.length);
                h.colour_map_bits = 24;
                Bytes rest = map.stored;
                const Bytes data = run_length ? run_length_bytes(index_pixels) : joined(index_pixels);
                rest.insert(rest.end(), data.begin(), data.end());
                const Bytes file = tga_bytes(h, rest);
                for (Kernels kernels : LOOP_FORMS) {
                    LoopForm form(kernels);
                    SCOPED_TRACE("map " + std::to_string(m.first) + " + " + std::to_string(m.length) + ", pixel " +
                                 std::to_string(at) + (run_length ? ", run-length, " : ", ") + loop_form_name(kernels));
                    TgaImage* image = tga_decode_memory(file.data(), file.size());
                    ASSERT_NE(image, nullptr);
                    EXPECT_EQ(image->status, TGA_ERR_COLORMAP);
                    EXPECT_EQ(image->pixels, nullptr);
                    tga_free(image);
                }
            }
        }
    }
}

}  // namespace
