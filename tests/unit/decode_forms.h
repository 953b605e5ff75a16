// Pictures for the decoder's tests, built here byte by byte: one small picture in
// every form of TGA file (true colour, grey, colour-mapped, each depth), its file in
// any origin, uncompressed or run-length encoded, with or without an extension
// area, and the pixels the decoder must make of it, worked out from the file's
// values.

#ifndef TEXTUREN_TESTS_DECODE_FORMS_H
#define TEXTUREN_TESTS_DECODE_FORMS_H

#include "tga_fixture.h"

#include <cstdint>
#include <vector>

using Pixels = std::vector<Bytes>;  // one entry a pixel, bottom row first, left to right

inline constexpr std::uint8_t TOP_FIRST = 0x20;
inline constexpr std::uint8_t RIGHT_TO_LEFT = 0x10;
inline constexpr std::uint8_t ORIGINS[] = {0, RIGHT_TO_LEFT, TOP_FIRST, TOP_FIRST | RIGHT_TO_LEFT};

// The pixels in the order the file stores them under `descriptor`'s origin bits.
inline Pixels file_order(const Pixels& pixels, int width, int height, std::uint8_t descriptor) {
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

inline Bytes joined(const Pixels& pixels) {
    Bytes out;
    for (const Bytes& p : pixels) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Run-length packets as a plain encoder writes them, blind to rows, so that packets
// run on from one row into the next: runs of two or more equal pixels, the rest
// in raw packets, at most 128 pixels a packet.
inline Bytes run_length_bytes(const Pixels& pixels) {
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
inline std::uint8_t five_to_eight(int v) { return static_cast<std::uint8_t>(v * 255 / 31); }

inline Bytes from_15(std::uint16_t v, bool alpha) {
    Bytes out = {five_to_eight((v >> 10) & 31), five_to_eight((v >> 5) & 31), five_to_eight(v & 31)};
    if (alpha) out.push_back(v & 0x8000 ? 255 : 0);
    return out;
}

inline Bytes le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v & 0xff), static_cast<std::uint8_t>(v >> 8)}; }

// A 5 x 3 picture: odd, not square, every pixel different but for one pair of
// runs (pixels 3-6 alike, and 9-11), which the encoder above turns into packets
// that cross a row end.
inline constexpr int W = 5, H = 3;
inline bool in_run(int i) { return (i >= 3 && i <= 6) || (i >= 9 && i <= 11); }
inline int run_start(int i) { return i <= 6 ? 3 : 9; }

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

inline Form true_colour(int bits, std::uint8_t alpha_bits) {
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

inline Form grey(int bits) {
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
inline Form mapped(int index_bits, int entry_bits, int first, int length, std::uint8_t alpha_bits) {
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
            const auto v = static_cast<std::uint16_t>((e / 2 % 2 ? 0x8000 : 0) | (e % 32) << 10 | ((e / 2) % 32) << 5 |
                                                      (31 - e % 32));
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

// The file of `form` with the given origin, uncompressed or not, its ID field
// and colour map in place.
inline Bytes file_of(const Form& form, std::uint8_t descriptor, bool run_length) {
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

// A TGA 2.0 file: pixels, then an extension area whose attributes type is
// `attributes`, then the footer that points at it.
inline Bytes with_extension(Bytes file, std::uint8_t attributes, std::uint32_t offset_shift = 0) {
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

// Every form the decoder reads, each named.
inline std::vector<Form> every_form() {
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

#endif
