// Status codes by name and in words: one table for every caller. Each text must
// hold for every operation that gives its code: both readers, the query, the
// writer and the screenshot.

#include "texturen/tga.h"

namespace {

struct StatusWords {
    int status;
    const char* name;
    const char* text;
};

constexpr StatusWords STATUSES[] = {
    {TGA_OK, "TGA_OK", "the operation succeeded"},
    {TGA_ERR_TYPE, "TGA_ERR_TYPE", "the image type, depth or size is not supported"},
    {TGA_ERR_MEMORY, "TGA_ERR_MEMORY", "there is not enough memory"},
    {TGA_ERR_COLORMAP, "TGA_ERR_COLORMAP", "the colour-mapped image cannot be read"},
    {TGA_ERR_READ, "TGA_ERR_READ", "the file is shorter than its header says, or could not be read"},
    {TGA_ERR_OPEN, "TGA_ERR_OPEN", "the file could not be opened"},
    {TGA_ERR_WRITE, "TGA_ERR_WRITE", "the file could not be written completely"},
};

constexpr StatusWords UNKNOWN = {0, "unknown", "unknown status"};

const StatusWords& words_of(int status) {
    for (const StatusWords& words : STATUSES)
        if (words.status == status) return words;
    return UNKNOWN;
}

}  // namespace

const char* tga_status_text(int status) { return words_of(status).text; }

const char* tga_status_name(int status) { return words_of(status).name; }
