// The decoder's routes to the same pixels: through a pipe, which gives what a
// file of the same bytes gives; large pictures through the input buffer piece by
// piece; uncompressed files as the reader loads them; short packets in every
// origin and width; each in both forms of the loops where they differ.

#include "decode_fixture.h"
#include "decode_forms.h"
#include "plain_loops.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace texturen::detail;

namespace {

// A pipe cannot be asked its size nor read at its end, yet it gives what a file of
// the same bytes gives: the extension area's word on alpha counts (a 32-bit
// picture whose area says "no alpha" and whose descriptor counts no alpha bits is
// 24-bit either way; counted, the bits win), in small files and in ones larger
// than the pipe's buffer and the size read whole; and a refused file is refused
// alike, without the decoder reading on to the end of the bytes.
TEST_F(Decoder, PipeGivesWhatTheFileGives) {
    const Form rgba = true_colour(32, 0);
    TgaHeader large_header = header(2, 301, 203, 32);
    const Bytes large = tga_bytes(large_header, noise(4 * 301 * 203, 3));
    large_header.descriptor = 8;
    const Bytes large_counted = tga_bytes(large_header, noise(4 * 301 * 203, 3));
    TgaHeader refused_header = header(0, 301, 203, 32);
    struct Case {
        const char* name;
        Bytes bytes;
        int bits;  // of the result, which the file gives too
    } cases[] = {
        {"32-bit, extension area says no alpha", with_extension(file_of(rgba, 0, false), 0), 24},
        {"32-bit run-length, no alpha", with_extension(file_of(rgba, TOP_FIRST, true), 0), 24},
        {"32-bit, alpha kept", with_extension(file_of(rgba, 0, false), 3), 32},
        {"24-bit run-length", file_of(true_colour(24, 0), RIGHT_TO_LEFT, true), 24},
        {"32-bit, 8 alpha bits and no alpha", with_extension(file_of(true_colour(32, 8), 0, false), 0), 32},
        {"colour-mapped, 32-bit map, no alpha", with_extension(file_of(mapped(8, 32, 0, 16, 8), 0, false), 1), 24},
        {"colour-mapped run-length", file_of(mapped(16, 24, 250, 300, 0), 0, true), 24},
        {"large 32-bit, no alpha", with_extension(large, 0), 24},
        {"large 32-bit, 8 alpha bits and no alpha", with_extension(large_counted, 0), 32},
        {"large 32-bit", large, 32},
        {"type 0 before many bytes", tga_bytes(refused_header, Bytes(300000, 7)), 0},
        {"cut short", Bytes(large.begin(), large.end() - 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.bytes);
        Loaded from_file{tga_decode(path.c_str())};
        Loaded piped{decode_through_pipe(c.bytes)};
        ASSERT_NE(piped.image, nullptr);
        expect_same_record(from_file.image, piped.image);
        EXPECT_EQ(piped.image->bits_per_pixel, c.bits == 0 ? 32 : c.bits);
        EXPECT_EQ(piped.image->status == TGA_OK, c.bits != 0);
    }
}

// Large pictures arrive through the input buffer piece by piece, and fill a
// fresh buffer whose pages are faulted in ahead: pixels of 3 bytes straddle the
// pieces' ends, packets too; every origin; both forms of the loops. 16-bit pixels
// this many go through the table of all values; the last file is just under the
// input buffer's size, which it then takes as its own.
TEST_F(Decoder, LargePicturesArriveWhole) {
    struct Case {
        std::uint8_t type, bits;
        int width, height;
    } cases[] = {{10, 24, 1501, 300}, {2, 24, 1001, 100}, {11, 8, 3001, 120}, {10, 32, 999, 100},
                 {2, 16, 1200, 101},  {9, 8, 2001, 100},  {2, 24, 333, 101}};
    for (const Case& c : cases) {
        const int in_bytes = (c.bits + 7) / 8;
        const bool is_mapped = (c.type & 7) == 1;
        Form f{};
        f.type = c.type & 7;
        f.bits = c.bits;
        Pixels entries;
        if (is_mapped) {
            f.map_header.colour_map_type = 1;
            f.map_header.colour_map_length = 256;
            f.map_header.colour_map_bits = 24;
            f.map = noise(3 * 256, 5);
            for (int e = 0; e < 256; ++e) entries.push_back({f.map[3 * e + 2], f.map[3 * e + 1], f.map[3 * e]});
        }
        // Stretches of equal pixels between stretches of noise.
        const Bytes values = noise(static_cast<std::size_t>(c.width) * c.height * in_bytes, c.bits + c.width);
        for (std::size_t i = 0; i < static_cast<std::size_t>(c.width) * c.height; ++i) {
            const std::size_t k = (i / 500) % 2 ? i / 500 * 500 : i;
            const auto at = values.begin() + static_cast<long>(k * in_bytes);
            const Bytes v(at, at + in_bytes);
            f.stored.push_back(v);
            if (is_mapped)
                f.result.push_back(entries[v[0]]);
            else if (c.bits == 8)
                f.result.push_back(v);
            else if (c.bits == 16)
                f.result.push_back(from_15(static_cast<std::uint16_t>(v[0] | v[1] << 8), false));
            else if (c.bits == 24)
                f.result.push_back({v[2], v[1], v[0]});
            else
                f.result.push_back({v[2], v[1], v[0], v[3]});
        }
        const int result_bits = is_mapped || c.bits == 16 ? 24 : c.bits;
        for (std::uint8_t origin : ORIGINS) {
            TgaHeader h = f.map_header;
            h.image_type = c.type;
            h.width = static_cast<std::uint16_t>(c.width);
            h.height = static_cast<std::uint16_t>(c.height);
            h.bits = c.bits;
            h.descriptor = origin;
            const Pixels stored = file_order(f.stored, c.width, c.height, origin);
            Bytes rest = f.map;
            const Bytes data = c.type >= 9 ? run_length_bytes(stored) : joined(stored);
            rest.insert(rest.end(), data.begin(), data.end());
            const Bytes file = tga_bytes(h, rest);
            for (Kernels plain : LOOP_FORMS) {
                LoopForm form(plain);
                SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.bits) + " bits, descriptor " +
                             std::to_string(origin) + ", " + loop_form_name(plain));
                expect_picture(file, f.result, result_bits, c.width, c.height);
            }
        }
    }
}

// Where the decoder takes the reader's path, it gives what the reader gives.
TEST_F(Decoder, UncompressedFilesDecodeAsTheReaderLoadsThem) {
    for (int bytes_per_pixel : {1, 3, 4}) {
        for (std::uint8_t origin : {std::uint8_t{0}, TOP_FIRST}) {
            SCOPED_TRACE(std::to_string(bytes_per_pixel) + " bytes, descriptor " + std::to_string(origin));
            TgaHeader h =
                header(bytes_per_pixel == 1 ? 3 : 2, F_WIDTH, F_HEIGHT, static_cast<std::uint8_t>(8 * bytes_per_pixel));
            h.descriptor = origin;
            write_file(path, tga_bytes(h, swapped(f_picture(bytes_per_pixel), bytes_per_pixel)));
            Loaded loaded{tga_load(path.c_str())};
            Loaded decoded{tga_decode(path.c_str())};
            ASSERT_EQ(decoded.image->status, TGA_OK);
            const std::size_t size = f_picture(bytes_per_pixel).size();
            EXPECT_EQ(Bytes(decoded.image->pixels, decoded.image->pixels + size),
                      Bytes(loaded.image->pixels, loaded.image->pixels + size));
        }
    }
}

// Pictures as icons and screenshots give them: packets of 1 to 16 pixels, about
// half of them runs, running across row ends, in every origin and both forms of
// the loops, at 8, 24 and 32 bits. Widths from a few pixels (where every packet
// meets a row's end) to rows that hold many packets; a last packet cut at the
// last pixel; one picture large enough for a fresh buffer, whose pages are
// faulted in a piece of rows ahead. Every one also from memory (see decode).
TEST_F(Decoder, ShortPacketsInEveryOriginAndWidth) {
    struct Case {
        std::uint8_t type, bits;
        int width, height;
    } cases[] = {{10, 24, 131, 37}, {10, 32, 97, 41}, {11, 8, 203, 29}, {10, 24, 3, 50},
                 {11, 8, 17, 9},    {10, 32, 16, 16}, {10, 24, 1, 7}};
    for (const Case& c : cases) {
        const int bytes = c.bits / 8;
        const int count = c.width * c.height;
        std::uint32_t seed = 7u * c.width + c.bits;
        auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        Pixels stored;  // file order
        Bytes packets;
        for (int i = 0; i < count;) {
            const int length = 1 + static_cast<int>(next() % 16);
            const bool run = next() % 2 == 0;
            Bytes pixel(static_cast<std::size_t>(bytes));
            for (std::uint8_t& b : pixel) b = static_cast<std::uint8_t>(next());
            packets.push_back(static_cast<std::uint8_t>((run ? 0x80 : 0) | (length - 1)));
            for (int k = 0; k < length; ++k) {
                if (!run || k == 0) packets.insert(packets.end(), pixel.begin(), pixel.end());
                if (i + k < count) stored.push_back(pixel);
                if (!run)
                    for (std::uint8_t& b : pixel) b = static_cast<std::uint8_t>(next());
            }
            i += length;
        }
        for (std::uint8_t origin : ORIGINS) {
            // The result in memory order: bottom row first, left to right, R before B.
            Pixels result(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                const int file_row = i / c.width, file_column = i % c.width;
                const int row = origin & TOP_FIRST ? c.height - 1 - file_row : file_row;
                const int column = origin & RIGHT_TO_LEFT ? c.width - 1 - file_column : file_column;
                Bytes p = stored[static_cast<std::size_t>(i)];
                if (bytes >= 3) std::swap(p[0], p[2]);
                result[static_cast<std::size_t>(row * c.width + column)] = p;
            }
            TgaHeader h = header(c.type, c.width, c.height, c.bits);
            h.descriptor = static_cast<std::uint8_t>(origin | (c.bits == 32 ? 8 : 0));
            for (Kernels plain : LOOP_FORMS) {
                LoopForm form(plain);
                SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " x " +
                             std::to_string(c.height) + ", descriptor " + std::to_string(origin) + ", " +
                             loop_form_name(plain));
                expect_picture(tga_bytes(h, packets), result, c.bits, c.width, c.height);
            }
        }
    }
}

}  // namespace
