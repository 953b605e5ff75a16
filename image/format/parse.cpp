// The layout's parser: header, footer and extension area, and the sizes and rules
// that follow from the header.

#include "format/parse.h"

#include "format/layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies what there is into a zeroed 18-byte buffer and reads every field from that, so the field
// reads need no bounds checks of their own. With a `size` of 0, `bytes` is not touched and every
// field comes out zero.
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
    // The cast keeps the 16 bits and reads them as signed: 40000 becomes -25536, which
    // tga_load_status then refuses as a negative side.
    header.width = static_cast<std::int16_t>(tga_le16(whole + 12));
    header.height = static_cast<std::int16_t>(tga_le16(whole + 14));
    header.bits_per_pixel = whole[16];
    header.descriptor = whole[17];
    header.complete = size >= sizeof whole;
    return header;
}

// The sides are copied as parsed, so they can be negative here; nothing is checked.
void tga_header_to_record(const TgaFileHeader& header, TgaImage* image) {
    image->image_type = header.image_type;
    image->width = header.width;
    image->height = header.height;
    image->bits_per_pixel = header.bits_per_pixel;
}

int tga_load_status(const TgaFileHeader& header, std::int64_t input_size) {
    // The type decides first, so an empty file (type 0) is "not a TGA type" and a
    // truncated colour-mapped file still says colour-mapped.
    if (header.image_type == 1) return TGA_ERR_COLORMAP;
    // Run-length types 9 to 11 end here too, so the size sum below only meets uncompressed pixels,
    // whose byte count follows from the header.
    if (header.image_type != 2 && header.image_type != 3) return TGA_ERR_TYPE;
    if (!header.complete) return TGA_ERR_READ;
    // Must come before the size sum: two negative sides would multiply to a plausible positive
    // count.
    if (header.width < 0 || header.height < 0) return TGA_ERR_TYPE;
    // 15 bits and the like (tga_decode reads them).
    if (!tga_load_takes_depth(header.bits_per_pixel)) return TGA_ERR_TYPE;
    // A 100 x 50 picture of 24 bits without ID or map ends at 18 + 100 * 50 * 3 = 15018.
    const std::int64_t end =
        tga_bytes_before_pixels(header) + tga_uncompressed_bytes(header, tga_bytes_per_pixel(header.bits_per_pixel));
    // Bytes after the pixels are accepted, since a footer or other data may follow them.
    if (input_size >= 0 && end > input_size) return TGA_ERR_READ;
    return TGA_OK;
}

std::int64_t tga_colour_map_bytes(const TgaFileHeader& header) {
    if (header.colour_map_type != 1) return 0;
    // 256 entries of 24 bits take 256 * 3 = 768 bytes.
    return static_cast<std::int64_t>(header.colour_map_length) * ((header.colour_map_entry_bits + 7) / 8);
}

std::int64_t tga_bytes_before_pixels(const TgaFileHeader& header) {
    return TGA_HEADER_SIZE + static_cast<std::int64_t>(header.id_length) + tga_colour_map_bytes(header);
}

TgaFooter tga_parse_footer(const std::uint8_t* last, std::int64_t file_size) {
    TgaFooter footer{};
    // The size test comes first so that `last` is not read for a file below 18 + 26 = 44 bytes.
    if (file_size < TGA_HEADER_SIZE + TGA_FOOTER_SIZE ||
        std::memcmp(last + TGA_FOOTER_SIGNATURE_OFFSET, TGA_FOOTER_SIGNATURE, sizeof TGA_FOOTER_SIGNATURE) != 0) {
        return footer;
    }
    footer.present = true;
    footer.extension_offset = tga_le32(last);
    footer.developer_offset = tga_le32(last + 4);
    // The sum is made in 64 bits, so an offset near 4 GiB cannot wrap round and seem to fit. In a
    // file of 1000 bytes the last offset that fits is 1000 - 26 - 495 = 479; an offset of 0,
    // meaning none, fails the first test.
    footer.extension_fits =
        footer.extension_offset >= TGA_HEADER_SIZE &&
        footer.extension_offset + std::int64_t{TGA_EXTENSION_AREA_SIZE} <= file_size - TGA_FOOTER_SIZE;
    return footer;
}

namespace {

// The record's texts hold their fields' bytes and a zero.
static_assert(sizeof(TgaInfo::author) == TGA_EXT_AUTHOR_SIZE + 1, "author");
static_assert(sizeof(TgaInfo::comments) == std::size_t{TGA_EXT_COMMENT_LINES} * (TGA_EXT_COMMENT_LINE_SIZE + 1),
              "comments");
static_assert(sizeof(TgaInfo::job) == TGA_EXT_JOB_SIZE + 1, "job");
static_assert(sizeof(TgaInfo::software_id) == TGA_EXT_SOFTWARE_ID_SIZE + 1, "software ID");

// The bytes of a text field up to its first zero, then a zero: `into` has room
// for `size` + 1.
void copy_text(char* into, const std::uint8_t* field, std::size_t size) {
    // A field need not hold a zero: the scan then stops at `size`, and the closing zero goes into
    // the extra byte that the assertions above guarantee.
    std::size_t length = 0;
    while (length < size && field[length] != 0) ++length;
    std::memcpy(into, field, length);
    into[length] = 0;
}

}  // namespace

// Reads up to byte 494, so `area` must hold the whole area. Values are stored as found; the
// declared extension size is not compared with 495.
void tga_parse_extension_area(const std::uint8_t* area, TgaInfo* info) {
    info->extension_size = tga_le16(area);
    copy_text(info->author, area + TGA_EXT_AUTHOR_OFFSET, TGA_EXT_AUTHOR_SIZE);
    for (int line = 0; line < TGA_EXT_COMMENT_LINES; ++line) {
        // The lines start at 43, 124, 205 and 286, and the last ends where the date begins, at
        // 367.
        copy_text(info->comments[line],
                  area + TGA_EXT_COMMENTS_OFFSET + std::ptrdiff_t{TGA_EXT_COMMENT_LINE_SIZE} * line,
                  TGA_EXT_COMMENT_LINE_SIZE);
    }
    for (int i = 0; i < 6; ++i) info->date_time[i] = tga_le16(area + TGA_EXT_DATE_TIME_OFFSET + std::ptrdiff_t{2} * i);
    copy_text(info->job, area + TGA_EXT_JOB_OFFSET, TGA_EXT_JOB_SIZE);
    for (int i = 0; i < 3; ++i) info->job_time[i] = tga_le16(area + TGA_EXT_JOB_TIME_OFFSET + std::ptrdiff_t{2} * i);
    copy_text(info->software_id, area + TGA_EXT_SOFTWARE_ID_OFFSET, TGA_EXT_SOFTWARE_ID_SIZE);
    info->software_version = tga_le16(area + TGA_EXT_SOFTWARE_VERSION_OFFSET);
    info->software_letter = static_cast<char>(area[TGA_EXT_SOFTWARE_VERSION_OFFSET + 2]);
    // Little-endian, so alpha, the top byte of the value, is the last of the four in the file.
    info->key_colour = tga_le32(area + TGA_EXT_KEY_COLOUR_OFFSET);
    info->aspect_numerator = tga_le16(area + TGA_EXT_ASPECT_OFFSET);
    // A denominator of 0 is kept, here and for gamma, so users of the record must test it before
    // dividing.
    info->aspect_denominator = tga_le16(area + TGA_EXT_ASPECT_OFFSET + 2);
    info->gamma_numerator = tga_le16(area + TGA_EXT_GAMMA_OFFSET);
    info->gamma_denominator = tga_le16(area + TGA_EXT_GAMMA_OFFSET + 2);
    info->colour_correction_offset = tga_le32(area + TGA_EXT_COLOUR_CORRECTION_OFFSET);
    info->postage_stamp_offset = tga_le32(area + TGA_EXT_POSTAGE_STAMP_OFFSET);
    info->scan_line_offset = tga_le32(area + TGA_EXT_SCAN_LINE_OFFSET);
    info->attributes_type = area[TGA_EXT_ATTRIBUTES_TYPE_OFFSET];
}
