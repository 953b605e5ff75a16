// What every reader here shares: the record it returns, its refusals, the size
// checks and the pixel buffer.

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

// Refuses a picture of `width` x `height` (as the result has it) whose sides are
// more than the record holds (TGA_ERR_TYPE), or whose pixels of `bits` (8, 24 or
// 32, the result's) take more than `most_bytes` (TGA_ERR_MEMORY); otherwise gives
// the record those sides and the form that depth means, and returns TGA_OK. Sets
// the record's width and height as far as they fit in every case.
int picture_check_size(TgaImage* image, const char* format, std::int64_t width, std::int64_t height, int bits,
                       std::uint64_t most_bytes);

// The bytes of the record's pixels (checked by picture_check_size).
std::size_t picture_bytes(const TgaImage& image);

// Gives the record (checked by picture_check_size) its pixel buffer;
// TGA_ERR_MEMORY when it cannot be had.
int picture_allocate(TgaImage* image, const char* format);

#endif
