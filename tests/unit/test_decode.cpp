// The decoder: every form of TGA file it reads, built here byte by byte, with the
// result worked out here from the file's values, and every refusal.

#include "plain_loops.h"
#include "testing/switches.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Loaded {
    TgaImage* image;
    ~Loaded() { tga_free(image); }
};

// The two records are the same: status, header fields and pixels.
void expect_same_record(const TgaImage* expected, const TgaImage* image) {
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->status, expected->status);
    EXPECT_EQ(image->image_type, expected->image_type);
    EXPECT_EQ(image->bits_per_pixel, expected->bits_per_pixel);
    EXPECT_EQ(image->width, expected->width);
    EXPECT_EQ(image->height, expected->height);
    ASSERT_EQ(image->pixels != nullptr, expected->pixels != nullptr);
    if (!expected->pixels) return;
    const std::size_t size = static_cast<std::size_t>(expected->width) * static_cast<std::uint16_t>(expected->height) *
                             (expected->bits_per_pixel / 8);
    EXPECT_TRUE(std::equal(expected->pixels, expected->pixels + size, image->pixels));
}

// tga_decode_memory of `bytes` gives the record that tga_decode gave of a file of
// them. The bytes lie in a buffer of exactly their size, so that the sanitizers
// see any read past it, and are released before the record is looked at, so that
// a record that pointed into them would be seen too.
void expect_same_from_memory(const TgaImage* from_file, const Bytes& bytes) {
    auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    ASSERT_NE(copy, nullptr);
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    Loaded from_memory{tga_decode_memory(copy, bytes.size())};
    std::free(copy);
    expect_same_record(from_file, from_memory.image);
}

// tga_decode of `bytes` through a real pipe, opened by its name (/dev/fd/N) as a
// user's `cat file | tgatool copy /dev/stdin ...` opens it, a thread writing the
// bytes in. A decoder that stops reading early makes the writer's next write fail
// (EPIPE, the signal ignored meanwhile) rather than wait.
TgaImage* decode_through_pipe(const Bytes& bytes) {
    int ends[2];
    if (pipe(ends) != 0) return nullptr;
    struct sigaction ignore = {};
    struct sigaction before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    std::thread writer([&] {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(ends[1]);
    });
    TgaImage* image = tga_decode(("/dev/fd/" + std::to_string(ends[0])).c_str());
    close(ends[0]);
    writer.join();
    sigaction(SIGPIPE, &before, nullptr);
    return image;
}

using Pixels = std::vector<Bytes>;  // one entry a pixel, bottom row first, left to right

constexpr std::uint8_t TOP_FIRST = 0x20;
constexpr std::uint8_t RIGHT_TO_LEFT = 0x10;
constexpr std::uint8_t ORIGINS[] = {0, RIGHT_TO_LEFT, TOP_FIRST, TOP_FIRST | RIGHT_TO_LEFT};

// The pixels in the order the file stores them under `descriptor`'s origin bits.
Pixels file_order(const Pixels& pixels, int width, int height, std::uint8_t descriptor) {
    Pixels out;
    for (int r = 0; r < height; ++r) {
        const int row = descriptor & TOP_FIRST ? height - 1 - r : r;
        for (int c = 0; c < width; ++c) {
            const int column = descriptor & RIGHT_TO_LEFT ? width - 1 - c : c;
            out.push_back(pixels[static_cast<std::size_t>(row * width + column)]);
        }
    }
    return out;
}

Bytes joined(const Pixels& pixels) {
    Bytes out;
    for (const Bytes& p : pixels) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Run-length packets as a plain encoder writes them, blind to rows, so that packets
// run on from one row into the next: runs of two or more equal pixels, the rest
// in raw packets, at most 128 pixels a packet.
Bytes run_length_bytes(const Pixels& pixels) {
    Bytes out;
    for (std::size_t i = 0; i < pixels.size();) {
        std::size_t same = 1;
        while (i + same < pixels.size() && same < 128 && pixels[i + same] == pixels[i]) ++same;
        if (same >= 2) {
            out.push_back(static_cast<std::uint8_t>(0x80 | (same - 1)));
            out.insert(out.end(), pixels[i].begin(), pixels[i].end());
            i += same;
            continue;
        }
        std::size_t raw = 1;
        while (i + raw < pixels.size() && raw < 128 &&
               (i + raw + 1 >= pixels.size() || pixels[i + raw + 1] != pixels[i + raw])) {
            ++raw;
        }
        out.push_back(static_cast<std::uint8_t>(raw - 1));
        for (std::size_t k = 0; k < raw; ++k) out.insert(out.end(), pixels[i + k].begin(), pixels[i + k].end());
        i += raw;
    }
    return out;
}

// A 5-bit channel as 8 bits: the same fraction of 255, rounded down.
std::uint8_t five_to_eight(int v) { return static_cast<std::uint8_t>(v * 255 / 31); }

Bytes from_15(std::uint16_t v, bool alpha) {
    Bytes out = {five_to_eight((v >> 10) & 31), five_to_eight((v >> 5) & 31), five_to_eight(v & 31)};
    if (alpha) out.push_back(v & 0x8000 ? 255 : 0);
    return out;
}

Bytes le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>(v >> 8)}; }

// A 5 x 3 picture: odd, not square, every pixel different but for one pair of
// runs (pixels 3-6 alike, and 9-11), which the encoder above turns into packets
// that cross a row end.
constexpr int W = 5, H = 3;
bool in_run(int i) { return (i >= 3 && i <= 6) || (i >= 9 && i <= 11); }
int run_start(int i) { return i <= 6 ? 3 : 9; }

// One picture in one form: what the file stores for each pixel and what the
// decoder must make of it.
struct Form {
    const char* name;
    std::uint8_t type;  // the uncompressed type; +8 for run-length encoded
    std::uint8_t bits;
    std::uint8_t alpha_bits;  // the descriptor's count
    Pixels stored;            // file bytes of each pixel, bottom row first
    Pixels result;            // result bytes of each pixel
    int result_bits;
    TgaHeader map_header;  // colour-map fields, for types 1 and 9
    Bytes map;             // the colour map's bytes
};

Form true_colour(int bits, std::uint8_t alpha_bits) {
    Form f{};
    f.type = 2;
    f.bits = static_cast<std::uint8_t>(bits);
    f.alpha_bits = alpha_bits;
    const bool alpha = bits == 32 || (bits == 16 && alpha_bits != 0);
    f.result_bits = alpha ? 32 : 24;
    for (int i = 0; i < W * H; ++i) {
        const int k = in_run(i) ? run_start(i) : i;
        if (bits >= 24) {
            const std::uint8_t r = static_cast<std::uint8_t>(10 + 16 * k), g = static_cast<std::uint8_t>(200 - 9 * k),
                               b = static_cast<std::uint8_t>(3 * k + 1), a = static_cast<std::uint8_t>(17 * k);
            f.stored.push_back(bits == 32 ? Bytes{b, g, r, a} : Bytes{b, g, r});
            f.result.push_back(bits == 32 ? Bytes{r, g, b, a} : Bytes{r, g, b});
        } else {
            // Alpha bit on every other pixel; channels that differ and reach 0 and 31.
            const auto v =
                static_cast<std::uint16_t>((k % 2 ? 0x8000 : 0) | (31 - 2 * k) << 10 | (k * 2) << 5 | (k * 7) % 32);
            f.stored.push_back(le16(v));
            f.result.push_back(from_15(v, alpha));
        }
    }
    return f;
}

Form grey(int bits) {
    Form f{};
    f.type = 3;
    f.bits = static_cast<std::uint8_t>(bits);
    f.result_bits = bits == 16 ? 32 : 8;
    for (int i = 0; i < W * H; ++i) {
        const int k = in_run(i) ? run_start(i) : i;
        const auto g = static_cast<std::uint8_t>(250 - 13 * k), a = static_cast<std::uint8_t>(5 + 11 * k);
        f.stored.push_back(bits == 16 ? Bytes{g, a} : Bytes{g});
        f.result.push_back(bits == 16 ? Bytes{g, g, g, a} : Bytes{g});
    }
    return f;
}

// A colour map of `length` entries of `entry_bits`, the first numbered `first`;
// the pixels use entries from both ends of it.
Form mapped(int index_bits, int entry_bits, int first, int length, std::uint8_t alpha_bits) {
    Form f{};
    f.type = 1;
    f.bits = static_cast<std::uint8_t>(index_bits);
    f.alpha_bits = alpha_bits;
    f.map_header.colour_map_type = 1;
    f.map_header.colour_map_first = static_cast<std::uint16_t>(first);
    f.map_header.colour_map_length = static_cast<std::uint16_t>(length);
    f.map_header.colour_map_bits = static_cast<std::uint8_t>(entry_bits);
    const bool alpha = entry_bits == 32 || (entry_bits == 16 && alpha_bits != 0);
    f.result_bits = alpha ? 32 : 24;
    Pixels entries;
    for (int e = 0; e < length; ++e) {
        const auto r = static_cast<std::uint8_t>(e * 37 + 5), g = static_cast<std::uint8_t>(255 - e),
                   b = static_cast<std::uint8_t>(e * 11), a = static_cast<std::uint8_t>(e * 3 + 1);
        if (entry_bits == 24) {
            f.map.insert(f.map.end(), {b, g, r});
            entries.push_back({r, g, b});
        } else if (entry_bits == 32) {
            f.map.insert(f.map.end(), {b, g, r, a});
            entries.push_back({r, g, b, a});
        } else {
            const auto v =
                static_cast<std::uint16_t>((e % 2 ? 0x8000 : 0) | (e % 32) << 10 | ((e / 2) % 32) << 5 | (31 - e % 32));
            const Bytes stored = le16(v);
            f.map.insert(f.map.end(), stored.begin(), stored.end());
            entries.push_back(from_15(v, alpha));
        }
    }
    for (int i = 0; i < W * H; ++i) {
        const int k = in_run(i) ? run_start(i) : i;
        const int entry = k % 2 ? length - 1 - k : k;  // both ends of the map
        const int index = first + entry;
        f.stored.push_back(index_bits == 8 ? Bytes{static_cast<std::uint8_t>(index)}
                                           : le16(static_cast<std::uint16_t>(index)));
        f.result.push_back(entries[static_cast<std::size_t>(entry)]);
    }
    return f;
}

std::vector<Form> every_form() {
    std::vector<Form> forms;
    auto add = [&](const char* name, Form f) {
        f.name = name;
        forms.push_back(f);
    };
    add("24-bit", true_colour(24, 0));
    add("32-bit", true_colour(32, 8));
    add("32-bit, no alpha bits declared: alpha still kept", true_colour(32, 0));
    add("15-bit", true_colour(15, 0));
    add("16-bit, no alpha bit declared: opaque", true_colour(16, 0));
    add("16-bit with its alpha bit", true_colour(16, 1));
    add("8-bit grey", grey(8));
    add("16-bit grey and alpha", grey(16));
    add("8-bit indices, 24-bit map from entry 3", mapped(8, 24, 3, 20, 0));
    add("8-bit indices, 32-bit map", mapped(8, 32, 0, 16, 8));
    add("8-bit indices, 15-bit map", mapped(8, 15, 1, 18, 0));
    add("8-bit indices, 16-bit map, no alpha bit", mapped(8, 16, 0, 16, 0));
    add("8-bit indices, 16-bit map with alpha bit", mapped(8, 16, 2, 16, 1));
    add("16-bit indices, 24-bit map from entry 250", mapped(16, 24, 250, 300, 0));
    add("16-bit indices, 32-bit map", mapped(16, 32, 0, 260, 8));
    return forms;
}

// The file of `form` with the given origin, uncompressed or not, its ID field
// and colour map in place.
Bytes file_of(const Form& form, std::uint8_t descriptor, bool run_length) {
    TgaHeader h = form.map_header;
    h.image_type = static_cast<std::uint8_t>(form.type + (run_length ? 8 : 0));
    h.width = W;
    h.height = H;
    h.bits = form.bits;
    h.descriptor = static_cast<std::uint8_t>(descriptor | form.alpha_bits);
    h.id_length = 7;
    Bytes rest = {'p', 'i', 'c', 't', 'u', 'r', 'e'};
    rest.insert(rest.end(), form.map.begin(), form.map.end());
    const Pixels stored = file_order(form.stored, W, H, descriptor);
    const Bytes data = run_length ? run_length_bytes(stored) : joined(stored);
    rest.insert(rest.end(), data.begin(), data.end());
    return tga_bytes(h, rest);
}

class Decoder : public ::testing::Test {
protected:
    std::string dir = scratch_dir();
    std::string path = dir + "/in.tga";

    // tga_decode of a file of these bytes; every call also checks that
    // tga_decode_memory gives the same record from the bytes themselves,
    // tga_decode the same through its stream, which a small file otherwise skips,
    // and through a pipe.
    TgaImage* decode(const Bytes& bytes) {
        write_file(path, bytes);
        TgaImage* image = tga_decode(path.c_str());
        expect_same_from_memory(image, bytes);
        tga_set_whole_file_limit(0);
        Loaded streamed{tga_decode(path.c_str())};
        tga_set_whole_file_limit(-1);
        expect_same_record(image, streamed.image);
        Loaded piped{decode_through_pipe(bytes)};
        expect_same_record(image, piped.image);
        return image;
    }

    void expect_picture(const Bytes& file, const Pixels& result, int result_bits, int width = W, int height = H) {
        Loaded loaded{decode(file)};
        ASSERT_NE(loaded.image, nullptr);
        ASSERT_EQ(loaded.image->status, TGA_OK);
        EXPECT_EQ(loaded.image->bits_per_pixel, result_bits);
        EXPECT_EQ(loaded.image->image_type, result_bits == 8 ? 3 : 2);
        EXPECT_EQ(loaded.image->width, width);
        EXPECT_EQ(loaded.image->height, height);
        const Bytes expected = joined(result);
        EXPECT_EQ(Bytes(loaded.image->pixels, loaded.image->pixels + expected.size()), expected);
    }
};

TEST_F(Decoder, EveryFormInEveryOriginUncompressedAndRunLengthEncoded) {
    for (const Form& form : every_form()) {
        for (std::uint8_t origin : ORIGINS) {
            for (bool rle : {false, true}) {
                SCOPED_TRACE(std::string(form.name) + ", descriptor " + std::to_string(origin) +
                             (rle ? ", run-length encoded" : ", uncompressed"));
                expect_picture(file_of(form, origin, rle), form.result, form.result_bits);
            }
        }
    }
}

// A TGA 2.0 file: pixels, then an extension area whose attributes type is
// `attributes`, then the footer that points at it.
Bytes with_extension(Bytes file, std::uint8_t attributes, std::uint32_t offset_shift = 0) {
    const auto offset = static_cast<std::uint32_t>(file.size()) + offset_shift;
    Bytes extension(495, 0);
    extension[0] = 0xef;  // its size, 495
    extension[1] = 0x01;
    extension[494] = attributes;
    file.insert(file.end(), extension.begin(), extension.end());
    for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(offset >> shift));
    file.insert(file.end(), 4, 0);  // no developer area
    const char signature[] = "TRUEVISION-XFILE.";
    file.insert(file.end(), signature, signature + sizeof signature);  // with its zero
    return file;
}

// What the result is without the alpha: R, G, B, or the grey alone.
Pixels opaque(const Pixels& pixels, bool grey) {
    Pixels out;
    for (const Bytes& p : pixels) out.push_back(grey ? Bytes{p[0]} : Bytes(p.begin(), p.begin() + 3));
    return out;
}

TEST_F(Decoder, ExtensionAreaCanDeclareTheAlphaUseless) {
    struct Case {
        const char* name;
        Form form;
        bool grey;
    } cases[] = {
        {"32-bit", true_colour(32, 8), false},
        {"16-bit with alpha bit", true_colour(16, 1), false},
        {"grey and alpha", grey(16), true},
        {"32-bit map", mapped(8, 32, 0, 16, 8), false},
    };
    for (const Case& c : cases) {
        for (bool rle : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rle ? ", run-length encoded" : ""));
            const Bytes file = file_of(c.form, 0, rle);
            for (std::uint8_t attributes : {0, 1, 2}) {
                SCOPED_TRACE(int(attributes));
                expect_picture(with_extension(file, attributes), opaque(c.form.result, c.grey), c.grey ? 8 : 24);
            }
            // Useful alpha (3), pre-multiplied alpha (4), and a footer that points
            // past the file's end: the alpha stays.
            expect_picture(with_extension(file, 3), c.form.result, 32);
            expect_picture(with_extension(file, 4), c.form.result, 32);
            expect_picture(with_extension(file, 0, 1000), c.form.result, 32);
        }
    }
    // An opaque file stays as it is, whatever the extension area says.
    const Form rgb = true_colour(24, 0);
    expect_picture(with_extension(file_of(rgb, 0, false), 0), rgb.result, 24);
}

// A pipe cannot be asked its size nor read at its end, yet it gives what a file of
// the same bytes gives: the extension area's word on alpha counts (a 32-bit
// picture whose area says "no alpha" is 24-bit either way), in small files and in
// ones larger than the pipe's buffer and the size read whole; and a refused file
// is refused alike, without the decoder reading on to the end of the bytes.
TEST_F(Decoder, PipeGivesWhatTheFileGives) {
    const Form rgba = true_colour(32, 8);
    TgaHeader large_header = header(2, 301, 203, 32);
    large_header.descriptor = 8;
    const Bytes large = tga_bytes(large_header, noise(4 * 301 * 203, 3));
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
        {"colour-mapped, 32-bit map, no alpha", with_extension(file_of(mapped(8, 32, 0, 16, 8), 0, false), 1), 24},
        {"colour-mapped run-length", file_of(mapped(16, 24, 250, 300, 0), 0, true), 24},
        {"large 32-bit, no alpha", with_extension(large, 0), 24},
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

// A picture written without a footer whose last pixel bytes spell one, pointing
// back into the pixels at an "extension area" that says no alpha: the image data
// has not ended there, so those bytes are pixels, and the alpha stays.
TEST_F(Decoder, FooterInsideThePixelsIsNoFooter) {
    const int width = 201;  // 804 pixel bytes at offsets 18 to 821
    Bytes file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(width), 0, 1, 0, 32, 8};
    for (int i = 0; i < 4 * width; ++i) file.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    file[18 + 494] = 0;  // the attributes type of an area at 18: no alpha
    Bytes footer = {18, 0, 0, 0, 0, 0, 0, 0};
    const char signature[] = "TRUEVISION-XFILE.";
    footer.insert(footer.end(), signature, signature + sizeof signature);
    std::copy(footer.begin(), footer.end(), file.end() - static_cast<std::ptrdiff_t>(footer.size()));
    TgaImage* image = tga_decode_memory(file.data(), file.size());
    ASSERT_EQ(image->status, TGA_OK);
    EXPECT_EQ(image->bits_per_pixel, 32);
    const std::size_t last = 4 * (width - 1);  // the last pixel, B, G, R, A in the file
    EXPECT_EQ(image->pixels[last + 3], file[18 + last + 3]);
    tga_free(image);
}

// A packet that runs past the last pixel gives what the picture needs; the rest
// is never read, so a file that ends inside it is whole.
TEST_F(Decoder, PacketPastTheLastPixelIsCutThere) {
    const Form f = grey(8);
    const Bytes last_row = {1, 2, 3, 4, 5};
    Bytes stored;
    for (const Bytes& p : f.stored) stored.push_back(p[0]);
    TgaHeader h = header(11, W, H, 8);
    // Two rows raw, then a run of 128 for the last five pixels.
    Bytes packets = {9};
    packets.insert(packets.end(), stored.begin(), stored.begin() + 10);
    packets.insert(packets.end(), {0xff, 42});
    Pixels expected(f.result.begin(), f.result.begin() + 10);
    expected.insert(expected.end(), 5, Bytes{42});
    expect_picture(tga_bytes(h, packets), expected, 8);

    // Raw packet of 20 for the last five pixels, the file ending after them.
    packets.resize(11);
    packets.push_back(19);
    packets.insert(packets.end(), last_row.begin(), last_row.end());
    expected.resize(10);
    for (std::uint8_t v : last_row) expected.push_back({v});
    expect_picture(tga_bytes(h, packets), expected, 8);
}

TEST_F(Decoder, StatusOfEachRefusal) {
    auto with_map = [](std::uint8_t type, std::uint8_t bits, std::uint8_t map_type, std::uint16_t first,
                       std::uint16_t length, std::uint8_t entry_bits) {
        TgaHeader h = header(type, 2, 1, bits);
        h.colour_map_type = map_type;
        h.colour_map_first = first;
        h.colour_map_length = length;
        h.colour_map_bits = entry_bits;
        return h;
    };
    const Bytes map4(4 * 3, 7);  // four 24-bit entries
    auto plus = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Bytes full_header = tga_bytes(header(10, 1, 1, 24));
    TgaHeader empty_mapped = with_map(9, 8, 1, 0, 4, 24);
    empty_mapped.height = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
    } cases[] = {
        {"empty file", {}, TGA_ERR_TYPE},
        {"type 0", tga_bytes(header(0, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"type 4", tga_bytes(header(4, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"type 8", tga_bytes(header(8, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"type 32 (Huffman, never seen)", tga_bytes(header(32, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"true-colour of 8 bits", tga_bytes(header(2, 1, 1, 8), Bytes(1)), TGA_ERR_TYPE},
        {"true-colour of 31 bits", tga_bytes(header(10, 1, 1, 31), Bytes(5)), TGA_ERR_TYPE},
        {"grey of 24 bits", tga_bytes(header(3, 1, 1, 24), Bytes(3)), TGA_ERR_TYPE},
        {"grey of 1 bit", tga_bytes(header(11, 1, 1, 1), Bytes(2)), TGA_ERR_TYPE},
        {"24-bit indices", tga_bytes(with_map(1, 24, 1, 0, 4, 24), plus(map4, Bytes(6))), TGA_ERR_TYPE},
        {"width with the top bit set", tga_bytes(header(10, 0x8000, 1, 24)), TGA_ERR_TYPE},
        {"header cut short", Bytes(full_header.begin(), full_header.begin() + 17), TGA_ERR_READ},
        {"colour-mapped without a map", tga_bytes(with_map(1, 8, 0, 0, 4, 24), Bytes(2)), TGA_ERR_COLORMAP},
        {"map of 8-bit entries", tga_bytes(with_map(9, 8, 1, 0, 4, 8), Bytes(4 + 4)), TGA_ERR_COLORMAP},
        {"map of 0-bit entries", tga_bytes(with_map(1, 8, 1, 0, 4, 0), Bytes(2)), TGA_ERR_COLORMAP},
        {"index past the map", tga_bytes(with_map(1, 8, 1, 0, 4, 24), plus(map4, {3, 4})), TGA_ERR_COLORMAP},
        {"index below the first entry", tga_bytes(with_map(1, 8, 1, 5, 4, 24), plus(map4, {5, 4})), TGA_ERR_COLORMAP},
        {"16-bit index past the map", tga_bytes(with_map(1, 16, 1, 256, 4, 24), plus(map4, {0, 1, 4, 1})),
         TGA_ERR_COLORMAP},
        {"index past the map in a run", tga_bytes(with_map(9, 8, 1, 0, 4, 24), plus(map4, {0x81, 4})),
         TGA_ERR_COLORMAP},
        {"index past the map in a raw packet", tga_bytes(with_map(9, 8, 1, 0, 4, 24), plus(map4, {0x01, 3, 9})),
         TGA_ERR_COLORMAP},
        {"empty map", tga_bytes(with_map(1, 8, 1, 0, 0, 24), {0, 0}), TGA_ERR_COLORMAP},
        {"map cut short", tga_bytes(with_map(1, 8, 1, 0, 4, 24), Bytes(11)), TGA_ERR_READ},
        {"ID field longer than the file",
         [] {
             TgaHeader h = header(10, 1, 1, 24);
             h.id_length = 200;
             return tga_bytes(h, Bytes(20));
         }(),
         TGA_ERR_READ},
        {"uncompressed pixels one byte short", tga_bytes(header(2, 3, 1, 16), Bytes(5)), TGA_ERR_READ},
        {"right-to-left pixels one byte short",
         [] {
             TgaHeader h = header(2, 3, 1, 24);
             h.descriptor = 0x10;
             return tga_bytes(h, Bytes(8));
         }(),
         TGA_ERR_READ},
        {"packets end early", tga_bytes(header(10, 4, 1, 24), {0x81, 1, 2, 3, 0x01, 1, 2, 3}), TGA_ERR_READ},
        {"raw packet cut short", tga_bytes(header(10, 4, 1, 24), {0x81, 1, 2, 3, 0x01, 1, 2, 3, 4}), TGA_ERR_READ},
        {"run cut short", tga_bytes(header(11, 4, 1, 16), {0x83, 1}), TGA_ERR_READ},
        {"no packets at all", tga_bytes(header(11, 4, 1, 8)), TGA_ERR_READ},
        {"40 bytes claiming 32767 x 32767", tga_bytes(header(10, 32767, 32767, 32), Bytes(22, 0xff)), TGA_ERR_READ},
        {"18 bytes claiming 4 GiB uncompressed", tga_bytes(header(2, 32767, 32767, 32)), TGA_ERR_READ},
        {"width 0: empty image", tga_bytes(header(10, 0, 9, 24)), TGA_OK},
        {"height 0, with a map: empty image", tga_bytes(empty_mapped, map4), TGA_OK},
        {"height 0, without a map: still no map", tga_bytes(header(9, 9, 0, 8)), TGA_ERR_COLORMAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded{decode(c.bytes)};
        ASSERT_NE(loaded.image, nullptr);
        EXPECT_EQ(loaded.image->status, c.status);
        EXPECT_EQ(loaded.image->pixels != nullptr, c.status == TGA_OK);
    }
}

TEST_F(Decoder, RefusedFileKeepsItsHeaderFields) {
    Loaded refused{decode(tga_bytes(header(10, 640, 480, 24), {0x81}))};
    EXPECT_EQ(refused.image->status, TGA_ERR_READ);
    EXPECT_EQ(refused.image->image_type, 10);
    EXPECT_EQ(refused.image->bits_per_pixel, 24);
    EXPECT_EQ(refused.image->width, 640);
    EXPECT_EQ(refused.image->height, 480);
}

TEST(DecoderOpen, MissingFileAndNullPath) {
    Loaded missing{tga_decode("/nonexistent/texturen/none.tga")};
    ASSERT_NE(missing.image, nullptr);
    EXPECT_EQ(missing.image->status, TGA_ERR_OPEN);
    EXPECT_EQ(missing.image->pixels, nullptr);
    Loaded null_path{tga_decode(nullptr)};
    ASSERT_NE(null_path.image, nullptr);
    EXPECT_EQ(null_path.image->status, TGA_ERR_OPEN);
    Loaded directory{tga_decode(scratch_dir().c_str())};
    EXPECT_EQ(directory.image->status, TGA_ERR_READ);

    // From memory, null data is what a null path is; no bytes at all, an empty file.
    Loaded null_data{tga_decode_memory(nullptr, 100)};
    ASSERT_NE(null_data.image, nullptr);
    EXPECT_EQ(null_data.image->status, TGA_ERR_OPEN);
    EXPECT_EQ(null_data.image->pixels, nullptr);
    const std::uint8_t byte = 2;
    Loaded no_bytes{tga_decode_memory(&byte, 0)};
    EXPECT_EQ(no_bytes.image->status, TGA_ERR_TYPE);
    EXPECT_EQ(no_bytes.image->image_type, 0);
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
            for (bool plain : LOOP_FORMS) {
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
            for (bool plain : LOOP_FORMS) {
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
