// Every command's input: a TGA file, or a PNG, JPEG or WebP picture, decoded
// into the module's record whatever its name, read once so that a pipe gives
// what a file of its bytes gives.

#ifndef TEXTUREN_TOOLS_INPUT_H
#define TEXTUREN_TOOLS_INPUT_H

#include "texturen/tga.h"

#include <cstdint>

// Decodes `path` (any TGA file, or a picture the readers read; "-" is standard
// input); when it is refused, says why and returns null. `declared_type`, when
// not null, receives the image type the file declares (the record holds the
// result's); a picture declares grey (3) or colour (2). `said`, when not null,
// receives what a TGA file declares as tga_info gives it (its ID field and
// extension area, for a conversion to keep); for a picture, a record of zeros:
// nothing to keep.
TgaImage* decode_or_report(const char* path, std::uint8_t* declared_type = nullptr, TgaInfo* said = nullptr);

#endif
