// The header, the footer and the extension area's attributes, read from a source.

#include "format/read.h"

#include "format/layout.h"

#include <cstddef>
#include <cstdint>

namespace texturen::detail {

// Fetches layout bytes from a source and passes them to the parser: take_header consumes the
// stream's next bytes, while the footer and attributes are read at offsets counted from a known
// size.
int take_header(Source& in, FileHeader* header, TgaImage* image) {
    std::uint8_t bytes[HEADER_SIZE];
    std::size_t got = 0;
    const int status = take_up_to(in, bytes, sizeof bytes, &got);
    *header = parse_header(bytes, got);
    header_to_record(*header, image);
    return status;
}

Footer read_footer(const Source& in) {
    std::uint8_t last[FOOTER_SIZE];
    const std::int64_t size = input_size(in);
    // An unknown size of -1 fails the first test, so no negative offset reaches read_at.
    if (size < HEADER_SIZE + FOOTER_SIZE || !read_at(in, size - FOOTER_SIZE, last, sizeof last)) return Footer{};
    return parse_footer(last, size);
}

int extension_attributes(const Source& in, const FileHeader& header) {
    const Footer footer = read_footer(in);
    if (!extension_area_taken(header, footer)) return NO_EXTENSION_AREA;
    std::uint8_t attributes = 0;
    // Only the area's last byte is fetched, at offset 494 within it.
    if (!read_at(in, std::int64_t{footer.extension_offset} + EXT_ATTRIBUTES_TYPE_OFFSET, &attributes, 1)) {
        return NO_EXTENSION_AREA;
    }
    return attributes;
}

}  // namespace texturen::detail
