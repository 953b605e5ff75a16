// Writes the fuzz targets' seed corpus: make_seeds DIR fills DIR/read with TGA
// files, of each depth, bottom-up and top-down, with an ID field and a colour map,
// truncated and with hostile sizes; DIR/decode with every kind of TGA file the
// decoder reads (each image type and depth, colour maps of every entry size with
// 8- and 16-bit indices, all four origins, run-length encoded and not, extension
// areas) and ones it must refuse; and DIR/write with inputs for the writer's
// target, DIR/encode for the encoder's. The genuine files come from tga_write itself, the rest from the tests'
// byte-level builder and run-length encoder, so the corpus holds nothing made
// elsewhere.

#include "texturen/tga.h"
#include "tga_fixture.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TgaHeader header(std::uint8_t type, int width, int height, std::uint8_t bits, std::uint8_t descriptor = 0) {
    TgaHeader h;
    h.image_type = type;
    h.width = static_cast<std::uint16_t>(width);
    h.height = static_cast<std::uint16_t>(height);
    h.bits = bits;
    h.descriptor = descriptor;
    return h;
}

// The F picture in file order, as a file of `bytes_per_pixel` would hold it.
Bytes f_file_pixels(int bytes_per_pixel, bool top_first) {
    const Bytes pixels = swapped(f_picture(bytes_per_pixel), bytes_per_pixel);
    return top_first ? rows_reversed(pixels, F_WIDTH * bytes_per_pixel) : pixels;
}

void write_read_seeds(const std::string& dir) {
    // Files of the writer itself.
    for (int bytes_per_pixel : {1, 3, 4}) {
        const std::string path = dir + "/written-" + std::to_string(8 * bytes_per_pixel) + ".tga";
        tga_write(path.c_str(), F_WIDTH, F_HEIGHT, static_cast<std::uint8_t>(8 * bytes_per_pixel),
                  malloc_copy(f_picture(bytes_per_pixel)));
    }
    tga_write((dir + "/written-16.tga").c_str(), 3, 2, 16, malloc_copy(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    tga_write((dir + "/written-empty.tga").c_str(), 0, 0, 24, nullptr);

    TgaHeader with_id = header(2, F_WIDTH, F_HEIGHT, 24);
    with_id.id_length = 9;
    Bytes id_then_pixels{'t', 'e', 'x', 't', 'u', 'r', 'e', 'n', '!'};
    const Bytes f24 = f_file_pixels(3, false);
    id_then_pixels.insert(id_then_pixels.end(), f24.begin(), f24.end());

    TgaHeader with_map = header(2, F_WIDTH, F_HEIGHT, 24);
    with_map.colour_map_type = 1;
    with_map.colour_map_length = 3;
    with_map.colour_map_bits = 15;  // two bytes an entry
    Bytes map_then_pixels(6, 'm');
    map_then_pixels.insert(map_then_pixels.end(), f24.begin(), f24.end());

    TgaHeader id_255 = header(2, 2, 2, 24);
    id_255.id_length = 255;

    Bytes with_footer = f24;
    const char footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
    with_footer.insert(with_footer.end(), footer, footer + sizeof footer);

    const Bytes full = tga_bytes(header(2, F_WIDTH, F_HEIGHT, 24), f24);
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"top-down-8", tga_bytes(header(3, F_WIDTH, F_HEIGHT, 8, 0x20), f_file_pixels(1, true))},
        {"top-down-24", tga_bytes(header(2, F_WIDTH, F_HEIGHT, 24, 0x20), f_file_pixels(3, true))},
        {"top-down-32-alpha", tga_bytes(header(2, F_WIDTH, F_HEIGHT, 32, 0x28), f_file_pixels(4, true))},
        {"grey-type-24", tga_bytes(header(3, F_WIDTH, F_HEIGHT, 24), f24)},
        {"depth-15", tga_bytes(header(2, 3, 1, 15), Bytes{0x1f, 0x00, 0xe0, 0x03, 0x00, 0x7c})},
        {"depth-7-empty", tga_bytes(header(3, 4, 4, 7))},
        {"depth-255", tga_bytes(header(2, 1, 2, 255), Bytes(62, 0x5a))},
        {"id-field", tga_bytes(with_id, id_then_pixels)},
        {"colour-map-carried", tga_bytes(with_map, map_then_pixels)},
        {"footer", tga_bytes(header(2, F_WIDTH, F_HEIGHT, 24), with_footer)},
        {"truncated-pixels", Bytes(full.begin(), full.begin() + 18 + 50)},
        {"truncated-header", Bytes(full.begin(), full.begin() + 10)},
        {"id-255-short", tga_bytes(id_255, Bytes(12, 'i'))},
        {"empty", {}},
        {"colour-mapped", tga_bytes(header(1, 1, 1, 8), Bytes(1))},
        {"rle-true-colour", tga_bytes(header(10, 1, 1, 24), Bytes(4))},
        {"negative-width", tga_bytes(header(2, 0x8001, 7, 32))},
        {"claims-4-gib", tga_bytes(header(2, 32767, 32767, 32))},
    };
    for (const auto& seed : seeds) write_file(dir + "/" + seed.name + ".tga", seed.bytes);
}

// One pixel of the F picture (memory order, alpha counting up) as a file of
// `bits` bits holds it: B, G, R (then A); 5 bits a channel with the alpha bit on
// top; grey, then alpha.
Bytes file_pixel(const std::uint8_t* rgba, int type, int bits) {
    const std::uint8_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    if ((type & 7) == 3) {
        const auto grey = static_cast<std::uint8_t>((r + g + b) / 3);
        return bits == 8 ? Bytes{grey} : Bytes{grey, a};
    }
    if (bits == 24) return {b, g, r};
    if (bits == 32) return {b, g, r, a};
    const unsigned v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 | (a >= 128 ? 0x8000u : 0u);
    return {static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>(v >> 8)};
}

// The F picture's pixels in the order a file with this descriptor holds them.
std::vector<Bytes> f_file_order(int type, int bits, std::uint8_t descriptor) {
    const Bytes rgba = f_picture(4);
    std::vector<Bytes> out;
    for (int file_row = 0; file_row < F_HEIGHT; ++file_row)
        for (int file_column = 0; file_column < F_WIDTH; ++file_column) {
            const int row = descriptor & 0x20 ? F_HEIGHT - 1 - file_row : file_row;
            const int column = descriptor & 0x10 ? F_WIDTH - 1 - file_column : file_column;
            out.push_back(file_pixel(rgba.data() + 4 * (row * F_WIDTH + column), type, bits));
        }
    return out;
}

Bytes joined(const std::vector<Bytes>& pixels) {
    Bytes out;
    for (const Bytes& pixel : pixels) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

// The F picture as a true-colour or grey-scale file of `type` (2, 3, 10, 11).
Bytes f_decode_file(int type, int bits, std::uint8_t descriptor, const Bytes& after = {}) {
    TgaHeader h =
        header(static_cast<std::uint8_t>(type), F_WIDTH, F_HEIGHT, static_cast<std::uint8_t>(bits), descriptor);
    const std::vector<Bytes> pixels = f_file_order(type, bits, descriptor);
    Bytes body = type & 8 ? rle_packets(joined(pixels), (bits + 7) / 8) : joined(pixels);
    body.insert(body.end(), after.begin(), after.end());
    return tga_bytes(h, body);
}

// The F picture as a colour-mapped file (type 1 or 9): its two colours as map
// entries of `entry_bits`, `first` the first entry's index, indices of
// `index_bits`; the entries before and after them are there but unused.
Bytes f_mapped_file(int type, int entry_bits, int index_bits, int first) {
    const Bytes rgba = f_picture(4);
    const std::uint8_t ink[4] = {rgba[0], rgba[1], rgba[2], 200};  // the F picture's bottom-left is ink
    const std::uint8_t paper[4] = {10, 40, 200, 60};
    TgaHeader h = header(static_cast<std::uint8_t>(type), F_WIDTH, F_HEIGHT, static_cast<std::uint8_t>(index_bits));
    h.colour_map_type = 1;
    h.colour_map_first = static_cast<std::uint16_t>(first);
    h.colour_map_length = 4;
    h.id_length = 3;
    Bytes body{'i', 'd', '!'};
    const std::uint8_t unused[4] = {1, 2, 3, 4};
    for (const std::uint8_t* entry : {unused, ink, paper, unused}) {
        const Bytes bytes = file_pixel(entry, 2, entry_bits);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    h.colour_map_bits = static_cast<std::uint8_t>(entry_bits);
    std::vector<Bytes> indices;
    for (const Bytes& pixel : f_file_order(2, 24, 0)) {
        const int index = first + (pixel[2] == rgba[0] ? 1 : 2);
        indices.push_back(index_bits == 8
                              ? Bytes{static_cast<std::uint8_t>(index)}
                              : Bytes{static_cast<std::uint8_t>(index & 0xff), static_cast<std::uint8_t>(index >> 8)});
    }
    const Bytes pixels = type & 8 ? rle_packets(joined(indices), index_bits / 8) : joined(indices);
    body.insert(body.end(), pixels.begin(), pixels.end());
    return tga_bytes(h, body);
}

// A TGA 2.0 extension area of 495 bytes whose attributes type (its last byte) is
// `attributes`, and the footer that points at it from `offset`.
Bytes extension_and_footer(std::size_t offset, std::uint8_t attributes) {
    Bytes out(495, 0);
    out[0] = 0xef;  // the area's size, 495, little-endian
    out[1] = 0x01;
    out[494] = attributes;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(offset >> shift));
    out.insert(out.end(), 4, 0);  // no developer area
    const char signature[] = "TRUEVISION-XFILE.";
    out.insert(out.end(), signature, signature + sizeof signature);
    return out;
}

// A picture as icons give them, `width` x `height` at `bits` (8, 24, 32): packets
// of 1 to 16 pixels, about half of them runs, blind to the rows.
Bytes short_packet_file(int bits, int width, int height, std::uint8_t descriptor) {
    const int bytes = bits / 8;
    std::uint32_t seed = 99u + static_cast<std::uint32_t>(bits + descriptor);
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    Bytes packets;
    for (int i = 0; i < width * height;) {
        const int length = 1 + static_cast<int>(next() % 16);
        const bool run = next() % 2 == 0;
        packets.push_back(static_cast<std::uint8_t>((run ? 0x80 : 0) | (length - 1)));
        for (int k = 0; k < (run ? 1 : length) * bytes; ++k) packets.push_back(static_cast<std::uint8_t>(next()));
        i += length;
    }
    return tga_bytes(header(bits == 8 ? 11 : 10, width, height, static_cast<std::uint8_t>(bits), descriptor), packets);
}

void write_decode_seeds(const std::string& dir) {
    struct Seed {
        std::string name;
        Bytes bytes;
    };
    std::vector<Seed> seeds;
    const struct { int type, bits; } forms[] = {{2, 15}, {2, 16}, {2, 24}, {2, 32}, {3, 8}, {3, 16}};
    for (const auto& form : forms)
        for (int type : {form.type, form.type + 8})
            seeds.push_back(
                {"type-" + std::to_string(type) + "-" + std::to_string(form.bits), f_decode_file(type, form.bits, 0)});
    // The 16-bit alpha bit counts only when the descriptor says so.
    seeds.push_back({"type-10-16-alpha-bit", f_decode_file(10, 16, 1)});
    for (int bits : {8, 24, 32}) {
        for (std::uint8_t descriptor : {0, 0x20, 0x30}) {
            seeds.push_back(
                {"short-packets-" + std::to_string(bits) + "-" + std::to_string(descriptor),
                 short_packet_file(bits, 29, 11, static_cast<std::uint8_t>(descriptor | (bits == 32 ? 8 : 0)))});
        }
    }
    for (std::uint8_t descriptor : {0x10, 0x20, 0x30})
        for (int type : {2, 10}) {
            const char* corner = descriptor == 0x10 ? "bottom-right" : descriptor == 0x20 ? "top-left" : "top-right";
            seeds.push_back(
                {"type-" + std::to_string(type) + "-32-" + corner, f_decode_file(type, 32, descriptor | 8)});
        }
    for (int type : {1, 9})
        for (int entry_bits : {15, 16, 24, 32})
            for (int index_bits : {8, 16}) {
                const int first = index_bits == 8 ? 3 : 300;
                seeds.push_back({"type-" + std::to_string(type) + "-map-" + std::to_string(entry_bits) + "-index-" +
                                     std::to_string(index_bits),
                                 f_mapped_file(type, entry_bits, index_bits, first)});
            }
    // Extension areas: no alpha (which a descriptor that counts alpha bits
    // outweighs), undefined alpha, alpha, premultiplied alpha.
    for (std::uint8_t attributes : {0, 2, 3, 4}) {
        const Bytes plain = f_decode_file(10, 32, 8);
        seeds.push_back({"type-10-32-attributes-" + std::to_string(attributes),
                         f_decode_file(10, 32, 8, extension_and_footer(plain.size(), attributes))});
    }
    const Bytes uncounted = f_decode_file(2, 32, 0);
    seeds.push_back(
        {"type-2-32-no-alpha-bits-attributes-0", f_decode_file(2, 32, 0, extension_and_footer(uncounted.size(), 0))});
    // Alpha 0 in every pixel, which the decoder gives opaque; and with an area
    // that says it is alpha, as it is.
    Bytes clear = f_decode_file(2, 32, 8);
    for (std::size_t at = 18 + 3; at < clear.size(); at += 4) clear[at] = 0;
    seeds.push_back({"type-2-32-alpha-0", clear});
    const Bytes clear_area = extension_and_footer(clear.size(), 3);
    clear.insert(clear.end(), clear_area.begin(), clear_area.end());
    seeds.push_back({"type-2-32-alpha-0-attributes-3", clear});

    // Files to refuse, and edges.
    Bytes index_outside = f_mapped_file(1, 24, 8, 3);
    index_outside.back() = 9;  // the map holds the indices 3 to 6
    Bytes one_run = tga_bytes(header(10, F_WIDTH, F_HEIGHT, 24), Bytes{0xff, 1, 2, 3});  // 128 pixels for 35
    const Bytes rle_f = f_decode_file(10, 24, 0);
    TgaHeader unreadable_map = header(1, 2, 1, 8);
    unreadable_map.colour_map_type = 1;
    unreadable_map.colour_map_length = 2;
    unreadable_map.colour_map_bits = 8;
    TgaHeader no_map = header(9, 2, 1, 8);
    const Seed refusals[] = {
        {"index-outside-map", index_outside},
        {"packet-past-last-pixel", one_run},
        {"rle-truncated", Bytes(rle_f.begin(), rle_f.end() - 5)},
        {"rle-claims-4-gib", tga_bytes(header(10, 32767, 32767, 32), Bytes(64, 0xff))},
        {"map-entries-8-bit", tga_bytes(unreadable_map, Bytes{1, 2, 0, 1})},
        {"mapped-without-map", tga_bytes(no_map, Bytes{1, 0, 0})},
        {"true-colour-8-bit", tga_bytes(header(2, 2, 1, 8), Bytes{1, 2})},
        {"grey-24-bit", tga_bytes(header(11, 1, 1, 24), Bytes{0, 1, 2, 3})},
        {"type-0", tga_bytes(header(0, 1, 1, 24), Bytes(3))},
        {"header-only-rle", tga_bytes(header(11, 1, 1, 8))},
        {"empty", {}},
    };
    seeds.insert(seeds.end(), std::begin(refusals), std::end(refusals));
    for (const Seed& seed : seeds) write_file(dir + "/" + seed.name + ".tga", seed.bytes);
}

// The writer's target reads: width and height (16 bits each, little-endian), the
// depth, then the pixels.
Bytes write_input(int width, int height, std::uint8_t bits, const Bytes& pixels) {
    Bytes out;
    put16(out, static_cast<std::uint16_t>(width));
    put16(out, static_cast<std::uint16_t>(height));
    out.push_back(bits);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

void write_write_seeds(const std::string& dir) {
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"f-8", write_input(F_WIDTH, F_HEIGHT, 8, f_picture(1))},
        {"f-24", write_input(F_WIDTH, F_HEIGHT, 24, f_picture(3))},
        {"f-32", write_input(F_WIDTH, F_HEIGHT, 32, f_picture(4))},
        {"depth-16", write_input(3, 1, 16, Bytes{1, 2, 3, 4, 5, 6})},
        {"depth-255", write_input(1, 1, 255, Bytes(31, 7))},
        {"depth-7", write_input(2, 1, 7, {})},
        {"empty", write_input(0, 0, 24, {})},
        {"negative-height", write_input(2, -2, 24, Bytes(12, 1))},
        {"too-few-pixels", write_input(100, 100, 32, Bytes(40, 2))},
    };
    for (const auto& seed : seeds) write_file(dir + "/" + seed.name, seed.bytes);
}

// The encoder's target reads: options, width and height, depth, the ID's length
// and text, with option bit 5 a palette (its size less one, its colours) and
// indices, else the pixels.
Bytes encode_input(std::uint8_t flags, int width, int height, std::uint8_t bits, const std::string& id,
                   const Bytes& rest) {
    Bytes out{flags};
    put16(out, static_cast<std::uint16_t>(width));
    put16(out, static_cast<std::uint16_t>(height));
    out.push_back(bits);
    out.push_back(static_cast<std::uint8_t>(id.size()));
    out.insert(out.end(), id.begin(), id.end());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

void write_encode_seeds(const std::string& dir) {
    Bytes palette{3};  // four colours
    for (int i = 0; i < 4 * 3; ++i) palette.push_back(static_cast<std::uint8_t>(i * 40));
    for (int i = 0; i < 300; ++i) palette.push_back(static_cast<std::uint8_t>(i / 7 % 4));
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"f-8-every-option", encode_input(0x9f, F_WIDTH, F_HEIGHT, 8, "id", f_picture(1))},
        {"f-24-rle", encode_input(0x81, F_WIDTH, F_HEIGHT, 24, "", f_picture(3))},
        {"f-32-mapped-top", encode_input(0x86, F_WIDTH, F_HEIGHT, 32, "", f_picture(4))},
        {"palette-rle-tga2", encode_input(0xb5, 30, 10, 24, "four colours", palette)},
        {"noise-mapped", encode_input(0x84, 40, 3, 24, "", noise(360, 5))},
        {"long-id", encode_input(0xc0, 1, 1, 24, "", Bytes(3, 1))},
        {"depth-16", encode_input(0x81, 3, 1, 16, "", Bytes{1, 2, 3, 4, 5, 6})},
        {"empty", encode_input(0x9f, 0, 0, 24, "", {})},
        {"negative-width", encode_input(0x80, -3, 2, 24, "", Bytes(18, 1))},
        {"too-few-pixels", encode_input(0x81, 100, 100, 32, "", Bytes(40, 2))},
    };
    for (const auto& seed : seeds) write_file(dir + "/" + seed.name, seed.bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const std::string& sub : {dir, dir + "/read", dir + "/decode", dir + "/write", dir + "/encode"})
        mkdir(sub.c_str(), 0755);
    write_read_seeds(dir + "/read");
    write_decode_seeds(dir + "/decode");
    write_write_seeds(dir + "/write");
    write_encode_seeds(dir + "/encode");
    return 0;
}
