// The TGA file layout, for every part of the module. Internal to the module.
//
// An 18-byte header, every multi-byte field little-endian:
//   offset  size  field
//        0     1  ID length (bytes of image ID that follow the header)
//        1     1  colour-map type (1 when a colour map follows the ID)
//        2     1  image type: 1 colour-mapped, 2 true-colour, 3 grey-scale, 9-11 RLE
//        3     2  colour-map first entry index
//        5     2  colour-map length (entries)
//        7     1  colour-map entry size in bits
//        8     2  x origin
//       10     2  y origin
//       12     2  width
//       14     2  height
//       16     1  pixel depth in bits
//       17     1  image descriptor (bits 0-3: alpha bits per pixel, bit 4: right
//                  to left, bit 5: top row first)
// then the ID field, the colour map, and the pixels, B, G, R (then A) for 3 and 4
// bytes per pixel, rows one after another; in run-length encoded files (types 9,
// 10, 11) packets of a count byte and pixels. A TGA 2.0 file ends in an extension
// area and a footer, below. Every constant of the layout is here, once.

#ifndef TEXTUREN_IMAGE_FORMAT_LAYOUT_H
#define TEXTUREN_IMAGE_FORMAT_LAYOUT_H

#include "texturen/tga.h"

#include <cstdint>

namespace texturen::detail {

// The header's size and the descriptor's place in it (its origin bits say which
// row comes first), the ID field's most bytes (TGA_ID_MAX_BYTES) and the
// descriptor's bits (TGA_DESCRIPTOR_TOP_FIRST and the others) are the public
// header's: callers of the query read a file's layout by them too.
constexpr int HEADER_SIZE = TGA_HEADER_SIZE;
constexpr int DESCRIPTOR_OFFSET = TGA_DESCRIPTOR_OFFSET;

// The TGA 2.0 footer: the extension area's offset (4 bytes, 0 for none), the
// developer area's (4), and the signature with its zero byte (18).
constexpr int FOOTER_SIZE = 26;
constexpr int FOOTER_SIGNATURE_OFFSET = 8;
constexpr char FOOTER_SIGNATURE[] = "TRUEVISION-XFILE.";  // sizeof: 18, the zero included

// The TGA 2.0 extension area, 495 bytes, every number little-endian:
//   offset  size  field
//        0     2  extension size (495)
//        2    41  author name (text ending in zero bytes)
//       43   324  author comments (four lines of 81)
//      367    12  date and time: month, day, year, hour, minute, second (2 each)
//      379    41  job name or ID
//      420     6  job time: hours, minutes, seconds
//      426    41  software ID
//      467     3  software version: version * 100 (2), then a letter or a space
//      470     4  key colour, A R G B from the top byte down
//      474     4  pixel aspect ratio: numerator, denominator (0: none)
//      478     4  gamma: numerator, denominator (0: none)
//      482     4  colour-correction table's offset
//      486     4  postage stamp's offset
//      490     4  scan-line table's offset
//      494     1  attributes type: 0 no alpha, 1 and 2 undefined alpha (to ignore,
//                  to keep), 3 useful alpha, 4 pre-multiplied alpha
constexpr int EXTENSION_AREA_SIZE = 495;
constexpr int EXT_AUTHOR_OFFSET = 2;
constexpr int EXT_AUTHOR_SIZE = 41;
constexpr int EXT_COMMENTS_OFFSET = 43;
constexpr int EXT_COMMENT_LINE_SIZE = 81;
constexpr int EXT_COMMENT_LINES = 4;
constexpr int EXT_DATE_TIME_OFFSET = 367;
constexpr int EXT_JOB_OFFSET = 379;
constexpr int EXT_JOB_SIZE = 41;
constexpr int EXT_JOB_TIME_OFFSET = 420;
constexpr int EXT_SOFTWARE_ID_OFFSET = 426;
constexpr int EXT_SOFTWARE_ID_SIZE = 41;
constexpr int EXT_SOFTWARE_VERSION_OFFSET = 467;
constexpr int EXT_KEY_COLOUR_OFFSET = 470;
constexpr int EXT_ASPECT_OFFSET = 474;
constexpr int EXT_GAMMA_OFFSET = 478;
constexpr int EXT_COLOUR_CORRECTION_OFFSET = 482;
constexpr int EXT_POSTAGE_STAMP_OFFSET = 486;
constexpr int EXT_SCAN_LINE_OFFSET = 490;
constexpr int EXT_ATTRIBUTES_TYPE_OFFSET = 494;
// The attributes type's values.
constexpr std::uint8_t ATTRIBUTES_NO_ALPHA = 0;
constexpr std::uint8_t ATTRIBUTES_UNDEFINED_IGNORE = 1;
constexpr std::uint8_t ATTRIBUTES_UNDEFINED_KEEP = 2;
constexpr std::uint8_t ATTRIBUTES_ALPHA = 3;
constexpr std::uint8_t ATTRIBUTES_PREMULTIPLIED = 4;

inline std::uint16_t le16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

inline std::uint32_t le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void put_le16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xff);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_le32(std::uint8_t* bytes, std::uint32_t value) {
    put_le16(bytes, static_cast<std::uint16_t>(value & 0xffff));
    put_le16(bytes + 2, static_cast<std::uint16_t>(value >> 16));
}

// 24 gives 3, 32 gives 4, 16 gives 2, 8 gives 1, anything below 8 gives 0.
inline int load_pixel_bytes(std::uint8_t bits) { return bits / 8; }

}  // namespace texturen::detail

#endif
