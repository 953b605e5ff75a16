// The TGA 2.0 extension area and footer the writer puts at a file's end. Internal
// to the module.
//
// Its layout is in format/layout.h.

#ifndef TEXTUREN_IMAGE_ENCODE_EXTENSION_AREA_H
#define TEXTUREN_IMAGE_ENCODE_EXTENSION_AREA_H

#include <cstdint>

namespace texturen::detail {

// The writer's extension area: software ID "texturen" and this version, the
// attributes type 3 when `alpha` (a 32-bit picture) and 0 otherwise; every other
// field zero, so that no time stamp makes two writes of a picture differ.
void fill_extension_area(std::uint8_t* area, bool alpha);

// The footer of a file whose extension area starts at `extension_offset`.
void fill_footer(std::uint8_t* footer, std::uint32_t extension_offset);

}  // namespace texturen::detail

#endif
