// Telling a TGA file by its header, and an icon directory from one.

#include "content.h"

#include "format/layout.h"
#include "texturen/tga.h"

namespace {

// An icon directory: reserved 0 (2 bytes), type 1 icon or 2 cursor (2), the
// number of entries (2), then entries of 16 bytes: width, height, colours,
// reserved 0 (1 each), planes or hot spot x (2), bits or hot spot y (2), the
// image's size (4) and its offset in the file (4).
constexpr std::size_t ICON_DIRECTORY_SIZE = 6;
constexpr std::size_t ICON_ENTRY_SIZE = 16;
constexpr int ICON_TYPE = 1;
constexpr int CURSOR_TYPE = 2;

bool true_colour_depth(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// What tga_decode takes of a type, its depth and its colour map.
bool declares_readable_picture(const TgaInfo& info) {
    if (info.colour_map_type > 1) return false;
    if (info.colour_map_type == 1 && !true_colour_depth(info.colour_map_entry_bits)) return false;
    if (info.width == 0 || info.height == 0 || info.width > INT16_MAX || info.height > INT16_MAX) return false;
    switch (info.image_type) {
        case 1:
        case 9:
            return info.colour_map_type == 1 && info.colour_map_length > 0 &&
                   (info.bits_per_pixel == 8 || info.bits_per_pixel == 16);
        case 2:
        case 10: return true_colour_depth(info.bits_per_pixel);
        case 3:
        case 11: return info.bits_per_pixel == 8 || info.bits_per_pixel == 16;
        default: return false;
    }
}

}  // namespace

bool begins_icon_directory(const std::uint8_t* bytes, std::size_t size) {
    if (size < ICON_DIRECTORY_SIZE + ICON_ENTRY_SIZE) return false;
    const int type = tga_le16(bytes + 2);
    const std::size_t entries = tga_le16(bytes + 4);
    if (tga_le16(bytes) != 0 || (type != ICON_TYPE && type != CURSOR_TYPE) || entries == 0) return false;
    const std::uint8_t* entry = bytes + ICON_DIRECTORY_SIZE;
    const std::uint32_t image_size = tga_le32(entry + 8);
    const std::uint32_t image_offset = tga_le32(entry + 12);
    // The first image lies after the whole directory; the reserved byte is zero.
    return entry[3] == 0 && image_size > 0 && image_offset >= ICON_DIRECTORY_SIZE + entries * ICON_ENTRY_SIZE;
}

bool begins_tga(const std::uint8_t* bytes, std::size_t size) {
    TgaInfo info;
    if (tga_info_memory(bytes, size, &info) != TGA_OK) return false;
    return declares_readable_picture(info) && !begins_icon_directory(bytes, size);
}
