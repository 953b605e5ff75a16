// The TGA file layout shared by the reader and the writer. Internal to the module.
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
// 10, 11) packets of a count byte and pixels. A TGA 2.0 file ends in a 26-byte
// footer: the extension area's offset (4 bytes, 0 for none), the developer area's
// (4), and the signature "TRUEVISION-XFILE.\0" (18).

#ifndef TEXTUREN_IMAGE_TGA_FORMAT_H
#define TEXTUREN_IMAGE_TGA_FORMAT_H

#include <cstdint>

constexpr int TGA_HEADER_SIZE = 18;
constexpr std::uint8_t TGA_DESCRIPTOR_TOP_FIRST = 0x20;
constexpr std::uint8_t TGA_DESCRIPTOR_RIGHT_TO_LEFT = 0x10;
constexpr std::uint8_t TGA_DESCRIPTOR_ALPHA_BITS = 0x0f;

inline std::uint16_t tga_le16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t tga_le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline void tga_put_le16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xff);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// 24 gives 3, 32 gives 4, 16 gives 2, 8 gives 1, anything below 8 gives 0.
inline int tga_bytes_per_pixel(std::uint8_t bits) { return bits / 8; }

#endif
