// The readers, one a format (png_read.cpp, jpeg_read.cpp, webp_read.cpp), as
// picture_decode and picture_describe call them: `facts` is zeroed, its
// orientation 1; with `header_only` they stop where the pixels begin, and give
// the record picture_describe gives.

#ifndef TEXTUREN_TOOLS_PICTURES_READERS_H
#define TEXTUREN_TOOLS_PICTURES_READERS_H

#include "pictures.h"

TgaImage* png_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::uint64_t most_bytes,
                     bool header_only);
TgaImage* jpeg_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::uint64_t most_bytes,
                      bool header_only);
TgaImage* webp_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::uint64_t most_bytes,
                      bool header_only);

#endif
