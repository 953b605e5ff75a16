// The decoder: tga_decode, for every kind of TGA file.

#include "tga.h"

#include <cstdlib>

// Placeholder until the decoder lands: refuses everything.
TgaImage* tga_decode(const char* path) {
    auto* image = static_cast<TgaImage*>(std::calloc(1, sizeof(TgaImage)));
    if (!image) return nullptr;
    image->status = path ? TGA_ERR_TYPE : TGA_ERR_OPEN;
    return image;
}
