// The layout's parser: header, footer and extension area, and the sizes and rules
// that follow from the header.

#include "format/parse.h"

#include "format/layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace texturen::detail {

// Turns raw TGA bytes into header, footer and record fields, and works out from them the sizes and
// the status that decide whether a file can be loaded. Nothing here reads input or keeps state:
// callers fetch the bytes and pass them in. A parsed header feeds load_status, which adds the
// pixel bytes to bytes_before_pixels and compares the sum with the input size. A parsed footer
// tells the caller where the extension area lies, and the caller then reads it and hands it to
// parse_extension_area.
FileHeader parse_header(const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t whole[HEADER_SIZE] = {};
    const std::size_t have = size < sizeof whole ? size : sizeof whole;
    // With no bytes the pointer may be null, which memcpy must not be given even for a length of
    // zero.
    if (have > 0) std::memcpy(whole, bytes, have);
    FileHeader header{};
    header.id_length = whole[0];
    header.colour_map_type = whole[1];
    header.image_type = whole[2];
    header.colour_map_first = le16(whole + 3);
    header.colour_map_length = le16(whole + 5);
    header.colour_map_entry_bits = whole[7];
    header.x_origin = le16(whole + 8);
    header.y_origin = le16(whole + 10);
    // A declared width of 40000 turns into -25536 here, so a negative side is the mark of one
    // above 32767.
    header.width = static_cast<std::int16_t>(le16(whole + 12));
    header.height = static_cast<std::int16_t>(le16(whole + 14));
    header.bits_per_pixel = whole[16];
    header.descriptor = whole[17];
    header.complete = size >= sizeof whole;
    return header;
}

void header_to_record(const FileHeader& header, TgaImage* image) {
    image->image_type = header.image_type;
    image->width = header.width;
    image->height = header.height;
    image->bits_per_pixel = header.bits_per_pixel;
}

int load_status(const FileHeader& header, std::int64_t input_size) {
    // The type decides first, so an empty file (type 0) is "not a TGA type" and a
    // truncated colour-mapped file still says colour-mapped.
    if (header.image_type == 1) return TGA_ERR_COLORMAP;
    if (header.image_type != 2 && header.image_type != 3) return TGA_ERR_TYPE;
    // Fields past the cut read as zero, so without this test a cut header of type 2 and unknown
    // input size would pass as an empty picture.
    if (!header.complete) return TGA_ERR_READ;
    // This has to precede the size sum: two negative sides would multiply to a positive pixel
    // count.
    if (header.width < 0 || header.height < 0) return TGA_ERR_TYPE;
    // 15 bits and the like (tga_decode reads them).
    if (!load_takes_depth(header.bits_per_pixel)) return TGA_ERR_TYPE;
    // A 100 x 50 picture of 24 bits with no ID field or colour map ends at 18 + 15000 = 15018, so
    // 15017 bytes are refused and 15018 are enough.
    const std::int64_t end =
        bytes_before_pixels(header) + uncompressed_bytes(header, load_pixel_bytes(header.bits_per_pixel));
    if (input_size >= 0 && end > input_size) return TGA_ERR_READ;
    return TGA_OK;
}

FileHeader header_of(const TgaInfo& info) {
    FileHeader header{};
    header.id_length = info.id_length;
    header.colour_map_type = info.colour_map_type;
    header.image_type = info.image_type;
    header.colour_map_first = info.colour_map_first;
    header.colour_map_length = info.colour_map_length;
    header.colour_map_entry_bits = info.colour_map_entry_bits;
    header.x_origin = info.x_origin;
    header.y_origin = info.y_origin;
    header.width = static_cast<std::int16_t>(info.width);
    header.height = static_cast<std::int16_t>(info.height);
    header.bits_per_pixel = info.bits_per_pixel;
    header.descriptor = info.descriptor;
    // A refused query stores a file size of -1, which makes its header incomplete.
    header.complete = info.file_size >= HEADER_SIZE;
    return header;
}

std::int64_t colour_map_bytes(const FileHeader& header) {
    // A colour-map length given with any other type is ignored.
    if (header.colour_map_type != 1) return 0;
    return static_cast<std::int64_t>(header.colour_map_length) * map_entry_bytes(header);
}

std::int64_t bytes_before_pixels(const FileHeader& header) {
    return HEADER_SIZE + static_cast<std::int64_t>(header.id_length) + colour_map_bytes(header);
}

Footer parse_footer(const std::uint8_t* last, std::int64_t file_size) {
    Footer footer{};
    // The size is tested first so that `last` is not read for a file under 44 bytes. The compare
    // covers 18 bytes, so the signature's closing zero must be there too.
    if (file_size < HEADER_SIZE + FOOTER_SIZE ||
        std::memcmp(last + FOOTER_SIGNATURE_OFFSET, FOOTER_SIGNATURE, sizeof FOOTER_SIGNATURE) != 0) {
        return footer;
    }
    footer.present = true;
    footer.extension_offset = le32(last);
    footer.developer_offset = le32(last + 4);
    // An offset of 0, meaning no area, fails the first test. The sum is made in 64 bits because an
    // offset near the 32-bit limit would wrap and seem to fit. In a 1000-byte file the last offset
    // that fits is 1000 - 26 - 495 = 479.
    footer.extension_fits = footer.extension_offset >= HEADER_SIZE &&
                            footer.extension_offset + std::int64_t{EXTENSION_AREA_SIZE} <= file_size - FOOTER_SIZE;
    return footer;
}

namespace {

// The record's texts hold their fields' bytes and a zero.
static_assert(sizeof(TgaInfo::author) == EXT_AUTHOR_SIZE + 1, "author");
static_assert(sizeof(TgaInfo::comments) == std::size_t{EXT_COMMENT_LINES} * (EXT_COMMENT_LINE_SIZE + 1), "comments");
static_assert(sizeof(TgaInfo::job) == EXT_JOB_SIZE + 1, "job");
static_assert(sizeof(TgaInfo::software_id) == EXT_SOFTWARE_ID_SIZE + 1, "software ID");

// The bytes of a text field up to its first zero, then a zero: `into` has room
// for `size` + 1.
void copy_text(char* into, const std::uint8_t* field, std::size_t size) {
    // The bound matters when a field has no zero: all `size` bytes are copied and the closing zero
    // lands at into[size].
    std::size_t length = 0;
    while (length < size && field[length] != 0) ++length;
    std::memcpy(into, field, length);
    into[length] = 0;
}

}  // namespace

// All 495 bytes must be present, since the size the area declares is stored but not checked.
void parse_extension_area(const std::uint8_t* area, TgaInfo* info) {
    info->extension_size = le16(area);
    copy_text(info->author, area + EXT_AUTHOR_OFFSET, EXT_AUTHOR_SIZE);
    for (int line = 0; line < EXT_COMMENT_LINES; ++line) {
        // Lines sit 81 bytes apart in the file, at 43, 124, 205 and 286, but 82 apart in the
        // record, where each has its own closing zero.
        copy_text(info->comments[line], area + EXT_COMMENTS_OFFSET + std::ptrdiff_t{EXT_COMMENT_LINE_SIZE} * line,
                  EXT_COMMENT_LINE_SIZE);
    }
    for (int i = 0; i < 6; ++i) info->date_time[i] = le16(area + EXT_DATE_TIME_OFFSET + std::ptrdiff_t{2} * i);
    copy_text(info->job, area + EXT_JOB_OFFSET, EXT_JOB_SIZE);
    for (int i = 0; i < 3; ++i) info->job_time[i] = le16(area + EXT_JOB_TIME_OFFSET + std::ptrdiff_t{2} * i);
    copy_text(info->software_id, area + EXT_SOFTWARE_ID_OFFSET, EXT_SOFTWARE_ID_SIZE);
    info->software_version = le16(area + EXT_SOFTWARE_VERSION_OFFSET);
    info->software_letter = static_cast<char>(area[EXT_SOFTWARE_VERSION_OFFSET + 2]);
    info->key_colour = le32(area + EXT_KEY_COLOUR_OFFSET);
    info->aspect_numerator = le16(area + EXT_ASPECT_OFFSET);
    info->aspect_denominator = le16(area + EXT_ASPECT_OFFSET + 2);
    info->gamma_numerator = le16(area + EXT_GAMMA_OFFSET);
    info->gamma_denominator = le16(area + EXT_GAMMA_OFFSET + 2);
    info->colour_correction_offset = le32(area + EXT_COLOUR_CORRECTION_OFFSET);
    info->postage_stamp_offset = le32(area + EXT_POSTAGE_STAMP_OFFSET);
    info->scan_line_offset = le32(area + EXT_SCAN_LINE_OFFSET);
    info->attributes_type = area[EXT_ATTRIBUTES_TYPE_OFFSET];
}

}  // namespace texturen::detail
