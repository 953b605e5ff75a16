// The TGA 2.0 extension area and footer the writer puts at a file's end. Internal
// to the module.
//
// Extension area, 495 bytes, every number little-endian:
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
// Footer, 26 bytes: the extension area's offset (4), the developer area's (4),
// "TRUEVISION-XFILE." and a zero byte.

#ifndef TEXTUREN_IMAGE_TGA_EXTENSION_AREA_H
#define TEXTUREN_IMAGE_TGA_EXTENSION_AREA_H

#include <cstdint>

constexpr int TGA_EXTENSION_AREA_SIZE = 495;
constexpr int TGA_FOOTER_SIZE = 26;

// The writer's extension area: software ID "texturen" and this version, the
// attributes type 3 when `alpha` (a 32-bit picture) and 0 otherwise; every other
// field zero, so that no time stamp makes two writes of a picture differ.
void tga_fill_extension_area(std::uint8_t* area, bool alpha);

// The footer of a file whose extension area starts at `extension_offset`.
void tga_fill_footer(std::uint8_t* footer, std::uint32_t extension_offset);

#endif
