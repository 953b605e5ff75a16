// A picture in the module's forms written as a PNG file, through libpng, so that
// it can be looked at, or handed to tools that read no TGA.

#ifndef TEXTUREN_TOOLS_PICTURES_PNG_WRITE_H
#define TEXTUREN_TOOLS_PICTURES_PNG_WRITE_H

#include "texturen/tga.h"

// Writes `image` (8-bit grey-scale, 24-bit R, G, B or 32-bit R, G, B, A, bottom
// row first, as tga_decode gives it) to `path` as a PNG file of the same pixels:
// grey, RGB or RGBA, 8 bits a channel, top row first as PNG stores it. Returns
// TGA_OK, or as the module's writers do:
//   TGA_ERR_TYPE    another depth, or a picture without pixels (PNG holds at
//                   least one); nothing is opened
//   TGA_ERR_OPEN    the file could not be created; errno says why
//   TGA_ERR_WRITE   writing or closing it failed; errno says why
//   TGA_ERR_MEMORY  libpng could not have its memory
// A file that could not be written completely is left as it is, for the caller
// to remove: tgatool writes every output into a new file of its own, which it
// removes when the write fails (tools/tgatool/temporaries.h).
int png_write(const char* path, const TgaImage& image);

#endif
