// Turning a decoded picture: flipped top to bottom, flopped left to right, or
// rotated clockwise by quarter turns, as the picture is seen (its top row at the
// top), for tgatool convert.

#ifndef TEXTUREN_TOOLS_TGATOOL_TURN_H
#define TEXTUREN_TOOLS_TGATOOL_TURN_H

#include "texturen/tga.h"

enum class Turn { flip, flop, rotate_90, rotate_180, rotate_270 };

// Turns `image`'s pixels (8, 24 or 32 bits, as the decoder gives them). A quarter
// turn swaps width and height and gives the record a new pixel buffer; the others
// move the pixels where they lie. Returns TGA_OK, TGA_ERR_MEMORY when the new
// buffer cannot be had (the record then stays as it was), or TGA_ERR_TYPE for
// another depth.
int turn_picture(TgaImage* image, Turn turn);

#endif
