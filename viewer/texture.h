// Which loaded pictures the viewer takes as its texture.
//
// The picture is uploaded at its own width and height, so any size will do, but
// only depths that OpenGL 1.1 takes directly as bytes: 8-bit grey-scale
// (luminance), 24-bit RGB and 32-bit RGBA. tgatool asks the same question, so
// that it can tell a user whether the viewer will show a file.

#ifndef TEXTUREN_VIEWER_TEXTURE_H
#define TEXTUREN_VIEWER_TEXTURE_H

#include "texturen/tga.h"

// Bytes per pixel of the texture made from `image` (1, 3 or 4), or 0 when the
// viewer refuses it: not loaded, an empty image, or another depth.
inline int texture_components(const TgaImage* image) {
    if (!image || image->status != TGA_OK || !image->pixels) return 0;
    if (image->width <= 0 || image->height <= 0) return 0;
    switch (image->bits_per_pixel) {
        case 8: return 1;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

// Hands the picture to OpenGL as the mipmapped texture of the current context, at
// its own width, height and format, rows packed without padding. `image` must be
// one that texture_components takes; the texture goes into the default binding.
void upload_texture(const TgaImage* image);

#endif
