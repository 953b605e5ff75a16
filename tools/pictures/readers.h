// The readers, one a format (png_read.cpp, jpeg_read.cpp, webp_read.cpp), as
// picture_decode calls them: `facts` is zeroed, its orientation 1.

#ifndef TEXTUREN_TOOLS_PICTURES_READERS_H
#define TEXTUREN_TOOLS_PICTURES_READERS_H

#include "pictures.h"

TgaImage* png_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::int64_t most_pixels);
TgaImage* jpeg_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::int64_t most_pixels);
TgaImage* webp_decode(const std::uint8_t* bytes, std::size_t size, PictureFacts* facts, std::int64_t most_pixels);

#endif
