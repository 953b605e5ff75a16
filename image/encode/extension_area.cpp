// The TGA 2.0 extension area and footer the writer puts at a file's end.

#include "encode/extension_area.h"

#include "format/layout.h"
#include "texturen/tga.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace texturen::detail {

namespace {

constexpr char SOFTWARE_ID[] = "texturen";

// A text into its field of `size` bytes: its bytes up to its first zero, at most
// size - 1 of them, so that the field ends in a zero as readers expect; the rest
// of the field is already zero.
void put_text(std::uint8_t* field, const char* text, std::size_t size) {
    std::memcpy(field, text, strnlen(text, size - 1));
}

// The fields a file says of itself, which a conversion keeps. The software ID and
// version are not among them: the writer wrote the file and names itself.
void put_kept(std::uint8_t* area, const TgaInfo& kept) {
    put_text(area + EXT_AUTHOR_OFFSET, kept.author, EXT_AUTHOR_SIZE);
    for (int line = 0; line < EXT_COMMENT_LINES; ++line) {
        put_text(area + EXT_COMMENTS_OFFSET + std::ptrdiff_t{EXT_COMMENT_LINE_SIZE} * line, kept.comments[line],
                 EXT_COMMENT_LINE_SIZE);
    }
    for (int i = 0; i < 6; ++i) put_le16(area + EXT_DATE_TIME_OFFSET + std::ptrdiff_t{2} * i, kept.date_time[i]);
    put_text(area + EXT_JOB_OFFSET, kept.job, EXT_JOB_SIZE);
    for (int i = 0; i < 3; ++i) put_le16(area + EXT_JOB_TIME_OFFSET + std::ptrdiff_t{2} * i, kept.job_time[i]);
    put_le32(area + EXT_KEY_COLOUR_OFFSET, kept.key_colour);
    put_le16(area + EXT_ASPECT_OFFSET, kept.aspect_numerator);
    put_le16(area + EXT_ASPECT_OFFSET + 2, kept.aspect_denominator);
    put_le16(area + EXT_GAMMA_OFFSET, kept.gamma_numerator);
    put_le16(area + EXT_GAMMA_OFFSET + 2, kept.gamma_denominator);
}

}  // namespace

void fill_extension_area(std::uint8_t* area, bool alpha, const TgaInfo* kept) {
    std::memset(area, 0, EXTENSION_AREA_SIZE);
    put_le16(area, EXTENSION_AREA_SIZE);
    if (kept && kept->has_extension_area) put_kept(area, *kept);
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
