// The TGA 2.0 extension area and footer the writer puts at a file's end. Internal
// to the module.
//
// Its layout is in format/layout.h.

#ifndef TEXTUREN_IMAGE_ENCODE_EXTENSION_AREA_H
#define TEXTUREN_IMAGE_ENCODE_EXTENSION_AREA_H

#include "texturen/tga.h"

#include <cstdint>

namespace texturen::detail {

// The writer's extension area: software ID "texturen" and this version, the
// attributes type 3 when `alpha` (a 32-bit picture) and 0 otherwise. With `kept`
// (a record whose has_extension_area is set), its author, comments, date and
// time, job and job time, key colour, pixel aspect and gamma, each text cut to
// end in a zero within its field; without, those fields zero, so that no time
// stamp makes two writes of a picture differ. The offsets of tables the writer
// does not write stay zero.
void fill_extension_area(std::uint8_t* area, bool alpha, const TgaInfo* kept);

// The footer of a file whose extension area starts at `extension_offset`.
void fill_footer(std::uint8_t* footer, std::uint32_t extension_offset);

}  // namespace texturen::detail

#endif
