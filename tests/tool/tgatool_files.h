// The F picture (tga_fixture.h) as the kinds of TGA file the tool tests hand
// tgatool: plain, run-length encoded, colour-mapped and 16-bit.

#ifndef TEXTUREN_TESTS_TGATOOL_FILES_H
#define TEXTUREN_TESTS_TGATOOL_FILES_H

#include "format/layout.h"
#include "tga_fixture.h"

#include <cstdint>
#include <cstring>

// The F picture as a file: `bytes_per_pixel` 1, 3 or 4, rows bottom first unless
// `top_down`, with an ID field and a colour map a reader must step over when `extras`.
inline Bytes f_file(int bytes_per_pixel, bool top_down, bool extras) {
    TgaHeader h =
        header(bytes_per_pixel == 1 ? 3 : 2, F_WIDTH, F_HEIGHT, static_cast<std::uint8_t>(8 * bytes_per_pixel));
    Bytes rest;
    if (extras) {
        h.id_length = 5;
        h.colour_map_type = 1;
        h.colour_map_length = 2;
        h.colour_map_bits = 24;
        rest = Bytes(5 + 6, 'x');
    }
    Bytes pixels = swapped(f_picture(bytes_per_pixel), bytes_per_pixel);
    if (top_down) {
        h.descriptor = TGA_DESCRIPTOR_TOP_FIRST;
        pixels = rows_reversed(pixels, F_WIDTH * bytes_per_pixel);
    }
    rest.insert(rest.end(), pixels.begin(), pixels.end());
    return tga_bytes(h, rest);
}

// The F picture as a run-length encoded 24-bit file (type 10), top row first; its
// raw packets run across the ends of rows.
inline Bytes f_rle_file() {
    TgaHeader h = header(10, F_WIDTH, F_HEIGHT, 24);
    h.descriptor = TGA_DESCRIPTOR_TOP_FIRST;
    return tga_bytes(h, rle_packets(rows_reversed(swapped(f_picture(3), 3), F_WIDTH * 3), 3));
}

// The F picture as a colour-mapped file (type 1): 8-bit indices into a map of three
// 24-bit entries whose first index is 7, the first entry unused.
inline Bytes f_mapped_file() {
    TgaHeader h = header(1, F_WIDTH, F_HEIGHT, 8);
    h.colour_map_type = 1;
    h.colour_map_first = 7;
    h.colour_map_length = 3;
    h.colour_map_bits = 24;
    const Bytes picture = f_picture(3);
    Bytes rest = {1, 2, 3, 20, 30, 220, 200, 40, 10};  // B, G, R: unused, ink, paper
    for (std::size_t i = 0; i < picture.size(); i += 3) rest.push_back(picture[i] == 220 ? 8 : 9);
    return tga_bytes(h, rest);
}

// The F picture as a 16-bit true-colour file, 5 bits a channel; with `alpha` the
// descriptor counts one alpha bit, which the ink pixels set.
inline Bytes f16_file(bool alpha) {
    TgaHeader h = header(2, F_WIDTH, F_HEIGHT, 16);
    h.descriptor = alpha ? 1 : 0;
    const Bytes picture = f_picture(3);
    Bytes rest;
    for (std::size_t i = 0; i < picture.size(); i += 3) {
        const bool ink = picture[i] == 220;
        put16(rest, static_cast<std::uint16_t>((picture[i] >> 3) << 10 | (picture[i + 1] >> 3) << 5 |
                                               picture[i + 2] >> 3 | (alpha && ink ? 0x8000 : 0)));
    }
    return tga_bytes(h, rest);
}

// `file` with a TGA 2.0 extension area whose attributes type is `attributes`,
// every other field zero, and the footer that points at it.
inline Bytes with_extension_area(Bytes file, std::uint8_t attributes) {
    const std::size_t area = file.size();
    file.resize(area + texturen::detail::EXTENSION_AREA_SIZE, 0);
    file[area] = texturen::detail::EXTENSION_AREA_SIZE & 0xff;
    file[area + 1] = texturen::detail::EXTENSION_AREA_SIZE >> 8;
    file[area + texturen::detail::EXT_ATTRIBUTES_TYPE_OFFSET] = attributes;
    for (int k = 0; k < 4; ++k) file.push_back(static_cast<std::uint8_t>(area >> (8 * k)));
    file.insert(file.end(), 4, 0);  // no developer area
    file.insert(file.end(), texturen::detail::FOOTER_SIGNATURE,
                texturen::detail::FOOTER_SIGNATURE + sizeof texturen::detail::FOOTER_SIGNATURE);
    return file;
}

// The fields of words_file's extension area, as tga_info gives them.
struct Words {
    const char* author = "A. Painter";
    const char* comments[4] = {"first line", "", "third line", ""};
    std::uint16_t date_time[6] = {12, 24, 2026, 18, 5, 9};  // month, day, year, hour, minute, second
    const char* job = "job 7";
    std::uint16_t job_time[3] = {2, 30, 5};
    std::uint32_t key_colour = 0x11223344;
    std::uint16_t aspect[2] = {4, 3};
    std::uint16_t gamma[2] = {22, 10};
};

// The ID field of words_file: bytes, a zero among them.
inline const Bytes WORDS_ID = {'I', 'D', 0, 7, 'x'};

// The 32-bit F picture as another writer says what it is: an ID field of
// WORDS_ID, and a TGA 2.0 extension area with every field of Words set, its
// software "Painter" 4.12b, a postage stamp's offset, attributes type 3.
inline Bytes words_file() {
    using namespace texturen::detail;
    TgaHeader h = header(2, F_WIDTH, F_HEIGHT, 32);
    h.id_length = static_cast<std::uint8_t>(WORDS_ID.size());
    h.descriptor = 8;
    Bytes file = tga_bytes(h, WORDS_ID);
    const Bytes pixels = swapped(f_picture(4), 4);
    file.insert(file.end(), pixels.begin(), pixels.end());
    const std::size_t area = file.size();
    file.resize(area + EXTENSION_AREA_SIZE, 0);
    std::uint8_t* e = file.data() + area;
    const auto text = [e](int at, const char* value) { std::memcpy(e + at, value, std::strlen(value)); };
    const auto le16 = [e](int at, std::uint16_t value) {
        e[at] = static_cast<std::uint8_t>(value & 0xff);
        e[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    const Words w;
    le16(0, EXTENSION_AREA_SIZE);
    text(EXT_AUTHOR_OFFSET, w.author);
    for (int line = 0; line < 4; ++line) text(EXT_COMMENTS_OFFSET + EXT_COMMENT_LINE_SIZE * line, w.comments[line]);
    for (int i = 0; i < 6; ++i) le16(EXT_DATE_TIME_OFFSET + 2 * i, w.date_time[i]);
    text(EXT_JOB_OFFSET, w.job);
    for (int i = 0; i < 3; ++i) le16(EXT_JOB_TIME_OFFSET + 2 * i, w.job_time[i]);
    text(EXT_SOFTWARE_ID_OFFSET, "Painter");
    le16(EXT_SOFTWARE_VERSION_OFFSET, 412);
    e[EXT_SOFTWARE_VERSION_OFFSET + 2] = 'b';
    le16(EXT_KEY_COLOUR_OFFSET, static_cast<std::uint16_t>(w.key_colour & 0xffff));
    le16(EXT_KEY_COLOUR_OFFSET + 2, static_cast<std::uint16_t>(w.key_colour >> 16));
    le16(EXT_ASPECT_OFFSET, w.aspect[0]);
    le16(EXT_ASPECT_OFFSET + 2, w.aspect[1]);
    le16(EXT_GAMMA_OFFSET, w.gamma[0]);
    le16(EXT_GAMMA_OFFSET + 2, w.gamma[1]);
    le16(EXT_POSTAGE_STAMP_OFFSET, 18);  // a table a conversion does not carry
    e[EXT_ATTRIBUTES_TYPE_OFFSET] = ATTRIBUTES_ALPHA;
    for (int k = 0; k < 4; ++k) file.push_back(static_cast<std::uint8_t>(area >> (8 * k)));
    file.insert(file.end(), 4, 0);  // no developer area
    file.insert(file.end(), FOOTER_SIGNATURE, FOOTER_SIGNATURE + sizeof FOOTER_SIGNATURE);
    return file;
}

// What f16_file decodes to: 24 bits, or with `alpha` 32, opaque ink on clear paper.
inline Bytes f16_picture(bool alpha) {
    const Bytes picture = f_picture(3);
    Bytes out;
    for (std::size_t i = 0; i < picture.size(); i += 3) {
        for (int c = 0; c < 3; ++c) out.push_back(widen5(picture[i + c] >> 3));
        if (alpha) out.push_back(picture[i] == 220 ? 255 : 0);
    }
    return out;
}

#endif
