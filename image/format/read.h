// The file's layout read from a source: the header, the footer and the extension
// area's attributes type, each through the source's functions and the one parser.
// Internal to the module.

#ifndef TEXTUREN_IMAGE_FORMAT_READ_H
#define TEXTUREN_IMAGE_FORMAT_READ_H

#include "format/parse.h"
#include "source/source.h"
#include "texturen/tga.h"

namespace texturen::detail {

// Reads and parses the 18 header bytes (parse_header), and puts image type,
// width, height and depth into the record too. TGA_OK, or TGA_ERR_READ when the
// read fails (a header cut short is not a failure: `complete` says so).
int take_header(Source& in, FileHeader* header, TgaImage* image);

// The footer in the source's last bytes (not present when the source is too
// short for one, or its size is unknown, or the read fails). The source must
// know its size (read_to_end).
Footer read_footer(const Source& in);

// The attributes type of the file's extension area, or NO_EXTENSION_AREA when it
// has none. Only an area that the footer points at as extension_area_taken takes
// one counts: one before the least image data end is pixel bytes that happen to
// spell a footer. The source must know its size (read_to_end).
constexpr int NO_EXTENSION_AREA = -1;
int extension_attributes(const Source& in, const FileHeader& header);

}  // namespace texturen::detail

#endif
