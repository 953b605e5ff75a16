// The TGA 2.0 extension area and footer the writer puts at a file's end.

#include "encode/extension_area.h"

#include "format/layout.h"
#include "version.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char SOFTWARE_ID[] = "texturen";

}  // namespace

void tga_fill_extension_area(std::uint8_t* area, bool alpha) {
    std::memset(area, 0, TGA_EXTENSION_AREA_SIZE);
    tga_put_le16(area, TGA_EXTENSION_AREA_SIZE);
    std::memcpy(area + TGA_EXT_SOFTWARE_ID_OFFSET, SOFTWARE_ID, sizeof SOFTWARE_ID - 1);
    // The field holds version * 100 and a letter: 1.0 is 100, and the patch level,
    // which the field has no room for, stays out.
    tga_put_le16(area + TGA_EXT_SOFTWARE_VERSION_OFFSET, TGA_VERSION_MAJOR * 100 + TGA_VERSION_MINOR);
    area[TGA_EXT_SOFTWARE_VERSION_OFFSET + 2] = ' ';
    area[TGA_EXT_ATTRIBUTES_TYPE_OFFSET] = alpha ? TGA_ATTRIBUTES_ALPHA : TGA_ATTRIBUTES_NO_ALPHA;
}

void tga_fill_footer(std::uint8_t* footer, std::uint32_t extension_offset) {
    tga_put_le32(footer, extension_offset);
    tga_put_le32(footer + 4, 0);  // no developer area
    std::memcpy(footer + TGA_FOOTER_SIGNATURE_OFFSET, TGA_FOOTER_SIGNATURE, sizeof TGA_FOOTER_SIGNATURE);
}
