// tgatool info --short: one line a file, as identify prints them, in columns
// that line up however many files there are.

#ifndef TEXTUREN_TOOLS_INFO_SHORT_H
#define TEXTUREN_TOOLS_INFO_SHORT_H

#include "texturen/tga.h"

#include <cstdint>
#include <string>
#include <vector>

// One file's line: its name, then either the columns of a picture (width x
// height, kind, depth, origin, compression, bytes, the viewer's verdict) or the
// one reason why there is no picture to describe.
struct ShortLine {
    std::string file;
    std::vector<std::string> columns;
    bool is_reason;
};

// The line of a TGA file the decoder reads, whose header `info` declares; the
// viewer takes it when `viewer_takes`, else tgatool copy makes one it takes.
ShortLine picture_line(const char* file, const TgaInfo& info, bool viewer_takes);

// The line of a PNG, JPEG or WebP picture of `size` bytes that its reader read
// as `read`: its sides, kind and depth as read, then `format` and `coding` where
// a TGA file's origin and compression stand.
ShortLine read_picture_line(const char* file, const TgaImage& read, const char* format, const char* coding,
                            std::int64_t size);

// The line of a file that holds no TGA picture to describe, for `reason`.
ShortLine reason_line(const char* file, const std::string& reason);

// Prints the lines, each column as wide as its widest entry.
void print_short_lines(const std::vector<ShortLine>& lines);

#endif
