// What tgatool's commands share: exit statuses, parsed arguments, messages.
//
// tgatool.cpp reads the command line and hands each command its files;
// tgatool_info.cpp reports on files, tgatool_write.cpp makes new ones, and
// file_facts.cpp says why a file is refused.

#ifndef TEXTUREN_TOOLS_TGATOOL_H
#define TEXTUREN_TOOLS_TGATOOL_H

#include <cstdint>
#include <string>
#include <vector>

// Exit statuses, for scripts.
constexpr int EXIT_OK = 0;       // every file was accepted, or written
constexpr int EXIT_REFUSED = 1;  // a file was refused, or a write failed
constexpr int EXIT_USAGE = 2;    // the command line was wrong; nothing was done

// A command line after the command's name: options taken out, files in order.
struct Arguments {
    std::vector<const char*> files;
    bool json;  // info --json
};

int run_info(const Arguments& arguments);
int run_grey(const Arguments& arguments);
int run_copy(const Arguments& arguments);
int run_sample(const Arguments& arguments);

// Prints "tgatool: FILE: reason" on stderr.
void report(const char* file, const std::string& reason);

#endif
