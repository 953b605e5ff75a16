// Reading a TGA file's header and uncompressed pixel block: the parts that tga_load
// and tga_decode share. Internal to the module.

#ifndef TEXTUREN_IMAGE_TGA_INPUT_H
#define TEXTUREN_IMAGE_TGA_INPUT_H

#include "format/parse.h"
#include "format/reasons.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdio>

// Reads the 18 header bytes and parses them (tga_parse_header): image type,
// width, height and depth go into the record as well. A header cut short leaves
// the fields it did not reach at zero and says so in `complete`.
TgaFileHeader tga_read_file_header(std::FILE* file, TgaImage* image);

// Moves past `count` bytes that are not pixels (the ID field, a colour map that a
// true-colour file may carry). Reading them, rather than seeking, notices a file
// that ends inside them. False when it does.
bool tga_skip_bytes(std::FILE* file, std::int64_t count);

// The bytes left in a regular file, or -1 when the stream cannot tell (a pipe).
std::int64_t tga_bytes_left(std::FILE* file);

// About this many bytes per piece: small enough to be still in the core's cache
// (512 KiB on the machines measured) when the second pass over it begins.
constexpr std::int64_t TGA_READ_PIECE_BYTES = std::int64_t{256} * 1024;

// Reads `rows` rows of `row_bytes` bytes straight into `pixels`, the file's bytes
// in memory order (red and blue exchanged for 3 or more bytes per pixel) and
// bottom row first also when the file stores its top row first. False when the
// file ends early or a read fails; the buffer then holds part of the picture.
bool tga_read_rows(std::FILE* file, std::uint8_t* pixels, std::int64_t row_bytes, std::int64_t rows,
                   int bytes_per_pixel, bool top_first);

// What tga_load and tga_decode do around their reading: a new record, the file at
// `path` opened, `read_from` run on it, its status in the record, the file closed.
// Returns the record (TGA_ERR_OPEN in it when the file cannot be opened, and the
// system's error in `refusal`, which `read_from` fills in too), or null when the
// record cannot be allocated. The stream's buffer is a fixed 4 KiB on a
// cache line, for the header's small reads; the pixels are read in large pieces
// that bypass it.
TgaImage* tga_read_file(const char* path, int (*read_from)(std::FILE* file, TgaImage* image, TgaRefusal* refusal),
                        TgaRefusal* refusal);

#endif
