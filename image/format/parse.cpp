// The header and footer parser, and the sizes that follow from the header.

#include "format/parse.h"

#include "format/layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

TgaFileHeader tga_parse_header(const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t whole[TGA_HEADER_SIZE] = {};
    const std::size_t have = size < sizeof whole ? size : sizeof whole;
    if (have > 0) std::memcpy(whole, bytes, have);
    TgaFileHeader header{};
    header.id_length = whole[0];
    header.colour_map_type = whole[1];
    header.image_type = whole[2];
    header.colour_map_first = tga_le16(whole + 3);
    header.colour_map_length = tga_le16(whole + 5);
    header.colour_map_entry_bits = whole[7];
    header.x_origin = tga_le16(whole + 8);
    header.y_origin = tga_le16(whole + 10);
    header.width = static_cast<std::int16_t>(tga_le16(whole + 12));
    header.height = static_cast<std::int16_t>(tga_le16(whole + 14));
    header.bits_per_pixel = whole[16];
    header.descriptor = whole[17];
    header.complete = size >= sizeof whole;
    return header;
}

void tga_header_to_record(const TgaFileHeader& header, TgaImage* image) {
    image->image_type = header.image_type;
    image->width = header.width;
    image->height = header.height;
    image->bits_per_pixel = header.bits_per_pixel;
}

std::int64_t tga_colour_map_bytes(const TgaFileHeader& header) {
    if (header.colour_map_type != 1) return 0;
    return static_cast<std::int64_t>(header.colour_map_length) * ((header.colour_map_entry_bits + 7) / 8);
}

std::int64_t tga_bytes_before_pixels(const TgaFileHeader& header) {
    return TGA_HEADER_SIZE + static_cast<std::int64_t>(header.id_length) + tga_colour_map_bytes(header);
}

TgaFooter tga_parse_footer(const std::uint8_t* last, std::int64_t file_size) {
    TgaFooter footer{};
    if (file_size < TGA_HEADER_SIZE + TGA_FOOTER_SIZE ||
        std::memcmp(last + TGA_FOOTER_SIGNATURE_OFFSET, TGA_FOOTER_SIGNATURE, sizeof TGA_FOOTER_SIGNATURE) != 0) {
        return footer;
    }
    footer.present = true;
    footer.extension_offset = tga_le32(last);
    footer.developer_offset = tga_le32(last + 4);
    footer.extension_fits =
        footer.extension_offset >= TGA_HEADER_SIZE &&
        footer.extension_offset + std::int64_t{TGA_EXTENSION_AREA_SIZE} <= file_size - TGA_FOOTER_SIZE;
    return footer;
}
