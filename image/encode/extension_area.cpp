// The TGA 2.0 extension area and footer the writer puts at a file's end.

#include "encode/extension_area.h"

#include "format/layout.h"
#include "version.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int SOFTWARE_ID_OFFSET = 426;
constexpr int SOFTWARE_VERSION_OFFSET = 467;
constexpr int ATTRIBUTES_TYPE_OFFSET = 494;
constexpr char SOFTWARE_ID[] = "texturen";
constexpr char SIGNATURE[] = "TRUEVISION-XFILE.";  // with its zero: 18 bytes

void put_le32(std::uint8_t* bytes, std::uint32_t value) {
    tga_put_le16(bytes, static_cast<std::uint16_t>(value & 0xffff));
    tga_put_le16(bytes + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

void tga_fill_extension_area(std::uint8_t* area, bool alpha) {
    std::memset(area, 0, TGA_EXTENSION_AREA_SIZE);
    tga_put_le16(area, TGA_EXTENSION_AREA_SIZE);
    std::memcpy(area + SOFTWARE_ID_OFFSET, SOFTWARE_ID, sizeof SOFTWARE_ID - 1);
    // The field holds version * 100 and a letter: 1.0 is 100, and the patch level,
    // which the field has no room for, stays out.
    tga_put_le16(area + SOFTWARE_VERSION_OFFSET, TGA_VERSION_MAJOR * 100 + TGA_VERSION_MINOR);
    area[SOFTWARE_VERSION_OFFSET + 2] = ' ';
    area[ATTRIBUTES_TYPE_OFFSET] = alpha ? 3 : 0;
}

void tga_fill_footer(std::uint8_t* footer, std::uint32_t extension_offset) {
    put_le32(footer, extension_offset);
    put_le32(footer + 4, 0);  // no developer area
    std::memcpy(footer + 8, SIGNATURE, sizeof SIGNATURE);
}
