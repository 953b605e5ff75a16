// What every reader here shares: the record it returns, its refusals, the size
// cap and the pixel buffer.

#ifndef TEXTUREN_TOOLS_PICTURES_RESULT_H
#define TEXTUREN_TOOLS_PICTURES_RESULT_H

#include "pictures.h"
#include "texturen/tga.h"

#include <cstdint>

// A new record, all zero, or null.
TgaImage* picture_record();

// Sets `status` and the reason, "the FORMAT " then `text` (printf-style); returns `status`.
int picture_refuse(TgaImage* image, int status, const char* format, const char* text, ...)
    __attribute__((format(printf, 4, 5)));

// Refuses a picture of `width` x `height` (as the result has it) that is larger
// than the record holds or than `most_pixels`; TGA_OK otherwise. Sets the
// record's width and height as far as they fit.
int picture_check_size(TgaImage* image, const char* format, std::int64_t width, std::int64_t height,
                       std::int64_t most_pixels);

// Gives the record (checked by picture_check_size) a pixel buffer of `bits`
// a pixel and the form that depth means; TGA_ERR_MEMORY when it cannot be had.
int picture_allocate(TgaImage* image, const char* format, int bits);

#endif
