// The one parser of a TGA file's layout: its 18 header bytes, its 26-byte TGA 2.0
// footer and the 495-byte extension area, and the sizes and rules that follow
// from the header. The readers, the decoder and the query (tga_info, which
// tgatool uses) read a file's layout through these. Internal to the module.

#ifndef TEXTUREN_IMAGE_FORMAT_PARSE_H
#define TEXTUREN_IMAGE_FORMAT_PARSE_H

#include "format/layout.h"
#include "texturen/tga.h"

#include <cstddef>
#include <cstdint>

namespace texturen::detail {

// Every header field (see format/layout.h for their offsets).
struct FileHeader {
    std::uint8_t id_length;
    std::uint8_t colour_map_type;
    std::uint8_t image_type;
    std::uint16_t colour_map_first;
    std::uint16_t colour_map_length;
    std::uint8_t colour_map_entry_bits;
    std::uint16_t x_origin;
    std::uint16_t y_origin;
    std::int16_t width;  // negative when the file declares more than 32767
    std::int16_t height;
    std::uint8_t bits_per_pixel;
    std::uint8_t descriptor;
    bool complete;  // all 18 bytes were there
};

// Parses the header from the first `size` bytes at `bytes` (at most 18 are read),
// one little-endian field at a time. Fields past `size` read as zero, so a header
// cut short keeps what it has, and `complete` says whether it was whole.
FileHeader parse_header(const std::uint8_t* bytes, std::size_t size);

// The header as the query's record holds it (the inverse of what tga_info puts
// there): `complete` when the record's input held all 18 bytes.
FileHeader header_of(const TgaInfo& info);

// The header fields that a record keeps: image type, width, height and depth.
void header_to_record(const FileHeader& header, TgaImage* image);

// The bytes of the colour map that follows the ID field: none unless the
// colour-map type is 1, otherwise its length times whole bytes an entry (15 bits
// take 2).
std::int64_t colour_map_bytes(const FileHeader& header);

// The bytes of one colour-map entry in the file: whole bytes that hold its bits
// (15 bits take 2).
inline int map_entry_bytes(const FileHeader& header) { return (header.colour_map_entry_bits + 7) / 8; }

// Header, ID field and colour map: the offset at which the pixels start.
std::int64_t bytes_before_pixels(const FileHeader& header);

// Bytes of one pixel in a file, as tga_decode counts them: whole bytes that hold
// the bits (15 bits in 2). tga_load counts bits / 8 (load_pixel_bytes: 0 below
// 8 bits, which makes an empty picture).
inline int decode_pixel_bytes(std::uint8_t bits) { return (bits + 7) / 8; }

// Whether tga_load takes the depth: 9 to 31 bits must be whole bytes (16, 24),
// since bits / 8 bytes a pixel of 15 bits would be half the file's pixels and
// not the picture. Below 8 bits the picture is empty; from 32 on, any depth.
inline bool load_takes_depth(std::uint8_t bits) { return bits <= 8 || bits >= 32 || bits % 8 == 0; }

// The status tga_load gives for a file with this header and `input_size` bytes
// (-1 when not known: a pipe) before it reads the pixels: its refusals are rules
// of the header and the size. TGA_OK when it goes on to read them.
//   TGA_ERR_COLORMAP  image type 1
//   TGA_ERR_TYPE      another type than 2 and 3 (decided first, so an empty file
//                     says type 0), sides above 32767, or a depth it does not take
//   TGA_ERR_READ      the header is cut short, or the input ends before the last
//                     pixel
int load_status(const FileHeader& header, std::int64_t input_size);

// The bytes of an uncompressed file's pixels, `pixel_bytes` each.
inline std::int64_t uncompressed_bytes(const FileHeader& header, int pixel_bytes) {
    return static_cast<std::int64_t>(header.width) * header.height * pixel_bytes;
}

// Where the image data ends at the earliest: after the header, ID field and
// colour map, the fewest bytes the pixels can take, `pixel_bytes` each: all of
// them uncompressed, or run-length encoded a packet of a count byte and a pixel
// for every 128. A TGA 2.0 extension area begins there or later; a footer that
// points before it is pixel bytes that happen to spell one.
inline std::int64_t least_data_end(const FileHeader& header, int pixel_bytes) {
    const std::int64_t pixels = static_cast<std::int64_t>(header.width) * header.height;
    const bool run_length = header.image_type >= 9;
    return bytes_before_pixels(header) + (run_length ? (pixels + 127) / 128 * (1 + pixel_bytes) : pixels * pixel_bytes);
}

struct Footer {
    bool present;  // the signature is there, in a file that also holds a header
    std::uint32_t extension_offset;
    std::uint32_t developer_offset;
    bool extension_fits;  // present, and the extension area lies whole between header and footer
};

// Parses the footer from the last 26 bytes of a file of `file_size` bytes
// (`last` points at them; a file shorter than header and footer has none).
Footer parse_footer(const std::uint8_t* last, std::int64_t file_size);

// Whether the footer points at an extension area as tga_decode takes one: whole
// between header and footer, and at or after the least image data end that the
// header allows. Before it, the "footer" is pixel bytes that happen to spell one.
inline bool extension_area_taken(const FileHeader& header, const Footer& footer) {
    return footer.extension_fits &&
           footer.extension_offset >= least_data_end(header, decode_pixel_bytes(header.bits_per_pixel));
}

// Parses the 495 bytes of an extension area at `area` into the query's record:
// every field, texts up to their first zero.
void parse_extension_area(const std::uint8_t* area, TgaInfo* info);

}  // namespace texturen::detail

#endif
