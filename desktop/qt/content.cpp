// Telling a TGA file by its header, and an icon directory from one.

#include "content.h"

#include "decode/form.h"
#include "format/layout.h"
#include "format/parse.h"
#include "texturen/tga.h"

using namespace texturen::detail;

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

// A header the decoder takes, by its own rule (form_from_header), and, as
// content alone must not claim what only resembles one, with no field left
// unusual: a colour-map type of 0 or 1 with entries of a known depth, both sides
// above 0, and entries in a colour map the pixels index.
bool declares_readable_picture(const std::uint8_t* bytes, std::size_t size) {
    const FileHeader header = parse_header(bytes, size);
    Form form;
    if (form_from_header(header, &form) != TGA_OK) return false;
    if (header.colour_map_type > 1) return false;
    if (header.colour_map_type == 1 && !true_colour_depth(header.colour_map_entry_bits)) return false;
    if (header.width <= 0 || header.height <= 0) return false;
    return !form.mapped || header.colour_map_length > 0;
}

}  // namespace

bool begins_icon_directory(const std::uint8_t* bytes, std::size_t size) {
    if (size < ICON_DIRECTORY_SIZE + ICON_ENTRY_SIZE) return false;
    const int type = le16(bytes + 2);
    const std::size_t entries = le16(bytes + 4);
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
