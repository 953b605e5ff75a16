// The TGA 2.0 extension area and footer the writer puts at a file's end.

#include "encode/extension_area.h"

#include "format/layout.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstring>

namespace texturen::detail {

namespace {

constexpr char SOFTWARE_ID[] = "texturen";

}  // namespace

void fill_extension_area(std::uint8_t* area, bool alpha) {
    std::memset(area, 0, EXTENSION_AREA_SIZE);
    put_le16(area, EXTENSION_AREA_SIZE);
    std::memcpy(area + EXT_SOFTWARE_ID_OFFSET, SOFTWARE_ID, sizeof SOFTWARE_ID - 1);
    // The field holds version * 100 and a letter: 1.0 is 100, and the patch level,
    // which the field has no room for, stays out.
    put_le16(area + EXT_SOFTWARE_VERSION_OFFSET, TEXTUREN_VERSION_MAJOR * 100 + TEXTUREN_VERSION_MINOR);
    area[EXT_SOFTWARE_VERSION_OFFSET + 2] = ' ';
    area[EXT_ATTRIBUTES_TYPE_OFFSET] = alpha ? ATTRIBUTES_ALPHA : ATTRIBUTES_NO_ALPHA;
}

void fill_footer(std::uint8_t* footer, std::uint32_t extension_offset) {
    put_le32(footer, extension_offset);
    put_le32(footer + 4, 0);  // no developer area
    std::memcpy(footer + FOOTER_SIGNATURE_OFFSET, FOOTER_SIGNATURE, sizeof FOOTER_SIGNATURE);
}

}  // namespace texturen::detail
