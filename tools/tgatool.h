// What tgatool's commands share: exit statuses, parsed arguments, messages.
//
// tgatool.cpp reads the command line and hands each command its files;
// tgatool_info.cpp reports on files, tgatool_write.cpp makes new ones,
// tgatool_convert.cpp writes a file in another form, and file_facts.cpp says why
// a file is refused.

#ifndef TEXTUREN_TOOLS_TGATOOL_H
#define TEXTUREN_TOOLS_TGATOOL_H

#include "tga.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Exit statuses, for scripts.
constexpr int EXIT_OK = 0;       // every file was accepted, or written
constexpr int EXIT_REFUSED = 1;  // a file was refused, or a write failed
constexpr int EXIT_USAGE = 2;    // the command line was wrong; nothing was done

// A command line after the command's name: options taken out, files in order.
struct Arguments {
    std::vector<const char*> files;
    bool json;              // info --json
    TgaWriteOptions write;  // convert's --rle, --top-left, --colour-map, --id, --tga2
};

int run_info(const Arguments& arguments);
int run_grey(const Arguments& arguments);
int run_copy(const Arguments& arguments);
int run_sample(const Arguments& arguments);
int run_convert(const Arguments& arguments);

// Decodes `path` (any TGA file); when the decoder refuses it, says why and
// returns null.
TgaImage* decode_or_report(const char* path);

// Runs `write`, which writes a whole file at the path it is given and returns a
// status code, for `path`; when it fails, says why, naming the file `shown`.
int write_or_report(const char* path, const char* shown, const std::function<int(const char*)>& write);

// Writes `out` through `write`. When `out` is the input `in` itself, the new file
// is written beside it and renamed over it only once complete.
int write_over(const char* in, const char* out, const std::function<int(const char*)>& write);

// Prints "tgatool: FILE: reason" on stderr.
void report(const char* file, const std::string& reason);

#endif
