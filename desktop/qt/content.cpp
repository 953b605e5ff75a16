// Telling a TGA file by its header, and an icon directory from one.

#include "content.h"

#include "texturen/tga.h"

namespace {

// The directory's fields, little-endian.
int le16(const std::uint8_t* at) { return at[0] | at[1] << 8; }
std::uint32_t le32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(le16(at)) | static_cast<std::uint32_t>(le16(at + 2)) << 16;
}

// An icon directory: reserved 0 (2 bytes), type 1 icon or 2 cursor (2), the
// number of entries (2), then entries of 16 bytes: width, height, colours,
// reserved 0 (1 each), planes or hot spot x (2), bits or hot spot y (2), the
// image's size (4) and its offset in the file (4).
constexpr std::size_t ICON_DIRECTORY_SIZE = 6;
constexpr std::size_t ICON_ENTRY_SIZE = 16;
constexpr int ICON_TYPE = 1;
constexpr int CURSOR_TYPE = 2;

bool true_colour_depth(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// A header the decoder takes, by its own rules (tga_decode_form gives the result a
// depth only then, whatever it says of a file as short as these first bytes),
// and, as content alone must not claim what only resembles one, with no field
// left unusual: a colour-map type of 0 or 1 with entries of a
// known depth, both sides above 0, and entries in a colour map the pixels index.
bool declares_readable_picture(const std::uint8_t* bytes, std::size_t size) {
    TgaInfo info;
    if (tga_info_memory(bytes, size, &info) != TGA_OK) return false;
    TgaForm form;
    if (tga_decode_form(&info, &form) != TGA_OK || form.bits_per_pixel == 0) return false;
    if (info.colour_map_type > 1) return false;
    if (info.colour_map_type == 1 && !true_colour_depth(info.colour_map_entry_bits)) return false;
    if (info.width == 0 || info.height == 0) return false;
    const bool mapped = info.image_type == 1 || info.image_type == 9;
    return !mapped || info.colour_map_length > 0;
}

}  // namespace

bool begins_icon_directory(const std::uint8_t* bytes, std::size_t size) {
    if (size < ICON_DIRECTORY_SIZE + ICON_ENTRY_SIZE) return false;
    const int type = le16(bytes + 2);
    const auto entries = static_cast<std::size_t>(le16(bytes + 4));
    if (le16(bytes) != 0 || (type != ICON_TYPE && type != CURSOR_TYPE) || entries == 0) return false;
    const std::uint8_t* entry = bytes + ICON_DIRECTORY_SIZE;
    const std::uint32_t image_size = le32(entry + 8);
    const std::uint32_t image_offset = le32(entry + 12);
    // The first image lies after the whole directory; the reserved byte is zero.
    return entry[3] == 0 && image_size > 0 && image_offset >= ICON_DIRECTORY_SIZE + entries * ICON_ENTRY_SIZE;
}

bool begins_tga(const std::uint8_t* bytes, std::size_t size) {
    return declares_readable_picture(bytes, size) && !begins_icon_directory(bytes, size);
}
